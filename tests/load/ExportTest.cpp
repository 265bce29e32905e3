// SPDX-License-Identifier: Apache-2.0
// What the module library shows the host: exactly its three plain exports.
#include "LoadedModule.h"

#include "HostReset.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <elf.h>

#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace {

/// The names of the symbols the library defines in its dynamic symbol
/// table, read straight from the ELF file.
std::set<std::string> DefinedDynamicSymbols(const char* path) {
  // A file that cannot be opened yields no bytes, falls into the size check below and gives an
  // empty set, so the exact-match expectation fails instead of passing by accident.
  std::ifstream file(path, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  std::set<std::string> names;
  if (bytes.size() < sizeof(Elf64_Ehdr))
    return names;
  const auto* header = reinterpret_cast<const Elf64_Ehdr*>(bytes.data());
  // Offsets in ELF headers count from the start of the file, so every table here is a pointer into
  // bytes and is valid only while that vector lives.
  const auto* sections = reinterpret_cast<const Elf64_Shdr*>(bytes.data() + header->e_shoff);
  for (int i = 0; i < header->e_shnum; ++i) {
    if (sections[i].sh_type != SHT_DYNSYM)
      continue;
    // For a dynamic symbol section, sh_link is the index of the section holding its names; st_name
    // is then an offset into that string table.
    const char* strings = bytes.data() + sections[sections[i].sh_link].sh_offset;
    const auto* symbols = reinterpret_cast<const Elf64_Sym*>(bytes.data() + sections[i].sh_offset);
    std::size_t count = sections[i].sh_size / sizeof(Elf64_Sym);
    // Entry 0 of an ELF symbol table is the reserved null symbol, so counting starts at 1.
    for (std::size_t s = 1; s < count; ++s) {
      // Undefined entries are what the library imports, not what it offers.
      if (symbols[s].st_shndx == SHN_UNDEF)
        continue;
      int binding = ELF64_ST_BIND(symbols[s].st_info);
      if (binding == STB_GLOBAL || binding == STB_WEAK || binding == STB_GNU_UNIQUE)
        names.insert(strings + symbols[s].st_name);
    }
  }
  return names;
}

class ExportTest : public ::testing::Test {
protected:
  void SetUp() override { zeq_test::ResetHost(); }
  void TearDown() override { zeq_test::ResetHost(); }
};

} // namespace

TEST_F(ExportTest, DynamicSymbolTableHoldsExactlyTheThreeExports) {
  EXPECT_THAT(
      DefinedDynamicSymbols(ZEQ_MODULE_PATH),
      ::testing::UnorderedElementsAre("CreateBOAZEQIAfrStatusBarAddinZEQPLMToolbarImpactAddin",
                                      "fctCreateZEQPLMToolbarImpactHeader",
                                      "VELMORAN_TESKA2_INTERNAL_ZEQImmToolbarImpact"));
}

TEST_F(ExportTest, InternalNamesCannotBeLookedUp) {
  LoadedModule library;
  // The three successful lookups show that Symbol works on this handle; without them the nulls
  // below would prove nothing.
  EXPECT_NE(library.AddinCreator(), nullptr);
  EXPECT_NE(library.HeaderFactory(), nullptr);
  EXPECT_NE(library.MarkerFunction(), nullptr);
  // Functions are tried by mangled name, since a plain name alone would miss an exported C++
  // function; variables at global scope keep their plain names.
  for (const char* internal :
       {"RegisterHeaderFactory", "_Z21RegisterHeaderFactoryv", "_Z27RegisterAddinImplementationv",
        "_Z19CreateAddinInstancev", "_ZN24ZEQPLMToolbarImpactAddin10MetaObjectEv",
        "SummaryLineIndex", "PLMImpactsOnArgument", "_Z17ReadLoadingStatusRi"})
    EXPECT_EQ(library.Symbol(internal), nullptr) << internal;
}

TEST_F(ExportTest, MarkerAnswersOneEveryTime) {
  LoadedModule library;
  LoadedModule::Marker marker = library.MarkerFunction();
  ASSERT_NE(marker, nullptr);
  EXPECT_EQ(marker(), 1);
  EXPECT_EQ(marker(), 1);
}

TEST_F(ExportTest, LibraryUnloadsCleanly) {
  LoadedModule library;
  ASSERT_NE(library.Module(), nullptr);
  EXPECT_TRUE(library.Unload());
}
