#pragma once
// The HTTP methods the server API uses: the transport's own.

#include <string_view>

#include "talvor/https/request.hpp"

namespace talvor::client {

using Method = https::Method;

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
