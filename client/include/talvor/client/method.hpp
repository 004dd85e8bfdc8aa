#pragma once
// The HTTP methods the server API uses.

#include <cstdint>
#include <string_view>

namespace talvor::client {

enum class Method : std::uint8_t { Get, Post, Put, Patch, Delete };

constexpr std::string_view method_name(Method m) {
  switch (m) {
    case Method::Get:
      return "GET";
    case Method::Post:
      return "POST";
    case Method::Put:
      return "PUT";
    case Method::Patch:
      return "PATCH";
    case Method::Delete:
      return "DELETE";
  }
  return "GET";
}

}  // namespace talvor::client
