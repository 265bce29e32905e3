// SPDX-License-Identifier: Apache-2.0
#ifndef ZEQ_STATIC_ICONS_H
#define ZEQ_STATIC_ICONS_H

#include <string>
#include <string_view>
#include <vector>

class ZEQPixelImage;

/// The set of icon names the frame knows. Icon names are data: they come
/// from stored history, so they are looked up in this set and never turned
/// into file paths.
class ZEQStaticIcons {
public:
  /// Makes `name` known. Refused (false) for names that could pass for a
  /// path: empty, holding '/', '\\', a control character, or "..".
  static bool Add(const std::string& name);
  static bool IsKnown(std::string_view name);
  /// The image of `name` at `size`, or null when the name is unknown.
  static ZEQPixelImage* Find(std::string_view name, int size);
  static std::vector<std::string> Names();
  static void Clear();
};

/// The icon named `name` at `size` pixels and scale `factor`, or null.
ZEQPixelImage* ZEQGetStaticIcon(const char* name, int size, double factor);

#endif
