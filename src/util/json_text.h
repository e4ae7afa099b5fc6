// util/json_text.h: writing JSON text: a string with its quotes and escapes. Any thread.
// '"', '\\' and control characters are escaped (\b \f \n \r \t, others \u00XX); valid UTF-8
// passes through; a byte that starts no valid UTF-8 sequence (overlong forms, surrogates and code
// points above U+10FFFF included) is written as U+FFFD, so the text always stays valid JSON.
#pragma once

#include <string>
#include <string_view>

namespace plimsy::platform {

void AppendJsonString(std::string& out, std::string_view text);

}  // namespace plimsy::platform
