#pragma once
// What the API listener hands the live stream when a request asks for it: the
// TLS connection and the upgrade request already read from it. Only the two
// sources that speak Beast include this.

#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket/rfc6455.hpp>

#include <string_view>

namespace talvor::standin {

struct WsUpgrade {
  boost::beast::ssl_stream<boost::beast::tcp_stream> stream;
  boost::beast::http::request<boost::beast::http::string_body> request;
};

// The live stream's path; its query, if any, does not matter.
inline bool asks_for_live_stream(
    const boost::beast::http::request<boost::beast::http::string_body>& request) {
  const std::string_view target = request.target();
  return boost::beast::websocket::is_upgrade(request) &&
         target.substr(0, target.find('?')) == "/v1/ws";
}

}  // namespace talvor::standin
