#pragma once
// Names parameterised cases after their `name` field, as GoogleTest wants them.

#include <cctype>
#include <string>

struct CaseName {
  template <class Info>
  std::string operator()(const Info& info) const {
    std::string name = info.param.name;
    for (char& c : name) {
      if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    }
    return name;
  }
};
