/*
 * Checks that orderForSolid groups files by extension, .bin before .tga before names with none,
 * keeping their input order within a group; a dot in a folder name or a leading dot does not count
 * as an extension.
 */
#include "solid_order.h"

#include <gtest/gtest.h>

namespace {

TEST(SolidOrder, GroupsByKindKeepingNameOrderWithinAKind)
{
    std::vector<ContentFile> files;
    for (const char* name : {"a.tga", "b.bin", "dir.x\\noext", "c.tga", "meshes\\d.bin", ".hidden", "e.bin"})
        files.push_back({{}, name, 0, 0, {}});
    orderForSolid(files);
    std::vector<std::string> names;
    for (const ContentFile& file : files)
        names.push_back(file.archiveName);
    EXPECT_EQ(names, (std::vector<std::string>{"b.bin", "meshes\\d.bin", "e.bin", "a.tga", "c.tga",
                                               "dir.x\\noext", ".hidden"}));
}

} // namespace
