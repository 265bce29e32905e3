// SPDX-License-Identifier: Apache-2.0
#include "ZEQStaticIcons.h"

#include "HostMonitor.h"
#include "ZEQPixelImage.h"

#include <map>
#include <memory>
#include <set>

namespace {
// Looked up by view: finding a name, known or not, copies nothing.
struct Icons {
  std::set<std::string, std::less<>> names;
  // Images are held by unique_ptr, so a pointer handed out stays valid while the maps grow.
  std::map<std::string, std::map<int, std::unique_ptr<ZEQPixelImage>>, std::less<>> images;
};

Icons& All() {
  // Never destroyed, so the icons stay usable while other statics are being torn down.
  static Icons* all = new Icons;
  return *all;
}
} // namespace

bool ZEQStaticIcons::Add(const std::string& name) {
  if (name.empty() || name.find("..") != std::string::npos)
    return false;
  // As unsigned char, bytes above 0x7F do not turn negative and get refused as control characters.
  for (unsigned char c : name)
    if (c < 0x20 || c == 0x7F || c == '/' || c == '\\')
      return false;
  All().names.insert(name);
  return true;
}

bool ZEQStaticIcons::IsKnown(std::string_view name) {
  return All().names.count(name) != 0;
}

ZEQPixelImage* ZEQStaticIcons::Find(std::string_view name, int size) {
  Icons& all = All();
  const auto known = all.names.find(name);
  // The image map grows only for known names and positive sizes.
  if (known == all.names.end() || size <= 0)
    return nullptr;
  auto sizes = all.images.find(name);
  if (sizes == all.images.end())
    sizes = all.images.emplace(*known, std::map<int, std::unique_ptr<ZEQPixelImage>>()).first;
  // A size asked for the first time gets an empty slot here, filled just below.
  std::unique_ptr<ZEQPixelImage>& image = sizes->second[size];
  if (!image)
    image = std::make_unique<ZEQPixelImage>(*known, size);
  return image.get();
}

std::vector<std::string> ZEQStaticIcons::Names() {
  return std::vector<std::string>(All().names.begin(), All().names.end());
}

// Destroys the images as well, which ends the life of pointers that Find returned.
void ZEQStaticIcons::Clear() {
  All().names.clear();
  All().images.clear();
}

ZEQPixelImage* ZEQGetStaticIcon(const char* name, int size, double factor) {
  HostMonitor::Report("ZEQGetStaticIcon", [&] {
    return std::vector<std::string>{name ? name : "(null)", std::to_string(size),
                                    std::to_string(factor)};
  });
  if (!name || factor <= 0)
    return nullptr;
  // Adding 0.5 before truncation rounds to the nearest pixel: 15 at 1.5 is 22.5 and gives 23, 16
  // at 1.25 gives 20.
  return ZEQStaticIcons::Find(name, static_cast<int>(size * factor + 0.5));
}
