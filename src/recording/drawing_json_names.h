// recording/drawing_json_names.h: the class names of the drawing file's "$type" texts, shared by
// its reader and its writer. Internal to recording/.
#pragma once

#include <string_view>

namespace plimsy::drawing_json_names {

inline constexpr std::string_view kPageClass = "PageCommand";
inline constexpr std::string_view kStrokeClass = "StrokeCommand";
inline constexpr std::string_view kPointClass = "ProccessPointCommand";
inline constexpr std::string_view kPlainClass = "Command";

}  // namespace plimsy::drawing_json_names
