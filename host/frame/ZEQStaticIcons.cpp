// SPDX-License-Identifier: Apache-2.0
#include "ZEQStaticIcons.h"

#include "HostMonitor.h"
#include "ZEQPixelImage.h"

#include <map>
#include <memory>
#include <set>

namespace {
struct Icons {
  std::set<std::string> names;
  std::map<std::pair<std::string, int>, std::unique_ptr<ZEQPixelImage>> images;
};

Icons& All() {
  static Icons* all = new Icons;
  return *all;
}
} // namespace

bool ZEQStaticIcons::Add(const std::string& name) {
  if (name.empty() || name.find("..") != std::string::npos)
    return false;
  for (unsigned char c : name)
    if (c < 0x20 || c == 0x7F || c == '/' || c == '\\')
      return false;
  All().names.insert(name);
  return true;
}

bool ZEQStaticIcons::IsKnown(const std::string& name) { return All().names.count(name) != 0; }

ZEQPixelImage* ZEQStaticIcons::Find(const std::string& name, int size) {
  Icons& all = All();
  if (!all.names.count(name) || size <= 0)
    return nullptr;
  auto& image = all.images[{name, size}];
  if (!image)
    image = std::make_unique<ZEQPixelImage>(name, size);
  return image.get();
}

std::vector<std::string> ZEQStaticIcons::Names() {
  return std::vector<std::string>(All().names.begin(), All().names.end());
}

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
  return ZEQStaticIcons::Find(name, static_cast<int>(size * factor + 0.5));
}
