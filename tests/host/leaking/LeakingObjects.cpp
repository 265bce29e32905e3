// SPDX-License-Identifier: Apache-2.0
// Makes 100 host objects and, unless told "release", never releases them,
// so that the leak checker of a sanitizer build has something to find.
// Prints how many host objects the monitor counts alive before it exits.
#include "HostMonitor.h"
#include "ZEQBaseUnknown.h"

#include <cstdio>
#include <cstring>
#include <vector>

int main(int argc, char** argv) {
  const bool release = argc > 1 && std::strcmp(argv[1], "release") == 0;
  std::vector<ZEQBaseUnknown*> made;
  for (int i = 0; i < 100; ++i)
    made.push_back(new ZEQBaseUnknown);
  if (release)
    for (ZEQBaseUnknown* object : made)
      object->Release();
  // Only the monitor's list may still know them.
  made.clear();
  made.shrink_to_fit();
  std::printf("live %ld\n", HostMonitor::Instance().LiveObjects());
  std::fflush(stdout); // the leak report ends the program without flushing
  return 0;
}
