// interface/design_fields.h: the fields every screen's designer data shares, read and checked
// the same way everywhere: the list of known settings, touch-target sizes, [width, height]
// pairs and named pictures. A bad value fails through JsonValue::Fail, which names the file and
// the field.
#pragma once

#include <initializer_list>
#include <string_view>

#include "interface/interface_design.h"
#include "util/json_reader.h"

namespace plimsy {

// Refuses a member whose name is not in `known`: a misspelt setting would silently keep its
// default. A "_comment" member is the designer's note and is passed over.
void RefuseUnknown(const JsonValue& v, std::initializer_list<std::string_view> known);

// A size of something a finger presses: at least kMinTouchTarget units.
float TouchTarget(const JsonValue& v, std::string_view key, float fallback);

// A [width, height] pair, each side above 0 and at most `max` units.
Vector2 ReadSize(const JsonValue& v, std::string_view key, Vector2 fallback, float max);

// An [x, y] pair.
Vector2 ReadOffset(const JsonValue& v, std::string_view key, Vector2 fallback);

// A rounded panel's look: colour, corner radius and soft shadow; what is missing keeps
// `fallback`'s value.
PanelDesign ReadPanel(const JsonValue& v, std::string_view key, PanelDesign fallback = {});

// The picture a member names; it must exist. An optional member that is missing gives an empty
// reference.
PictureRef ReadPicture(const JsonValue& v, std::string_view key, const TextureSource& pictures,
                       bool optional = false);

}  // namespace plimsy
