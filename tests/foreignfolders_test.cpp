// The folder that stands for the catalogue's, chosen from the evidence of
// the whole catalogue, with the files under it given rather than on disk.

#include <set>

#include <gtest/gtest.h>

#include "catalogue/foreignfolders.h"
#include "elsewhere.h"

namespace {

class ForeignFoldersTable : public testing::TestWithParam<Elsewhere>
{
};

TEST_P(ForeignFoldersTable, EachPhotoNamesTheFileItsCatalogueMeant)
{
    // The table gives each catalogue its image paths, the files that exist and, at the same index
    // as each path, the file it should show. An empty entry in shows means that nothing is to be
    // found.
    const Elsewhere& c = GetParam();
    std::set<wxString> files;
    for (const std::string& f : c.files)
        files.insert(wxString::FromUTF8(f));
    // Found as written, or in capitals as the viewer's case matching finds it.
    const auto probe = [&](const wxString& relative) {
        // Returns the stored spelling rather than the one asked for, so the comparison at the end
        // also covers capitals that differ between catalogue and disk.
        for (const wxString& f : files)
            if (f.Upper() == relative.Upper())
                return f;
        return wxString();
    };
    std::vector<ForeignPath> paths(c.imgs.size());
    for (size_t i = 0; i < c.imgs.size(); ++i) {
        wxString img = wxString::FromUTF8(c.imgs[i]);
        img.Replace("\\", "/");
        if (img.StartsWith("file://"))
            img = img.Mid(7);
        ASSERT_TRUE(readForeignPath(img, paths[i])) << c.imgs[i];
    }
    const ForeignFolders foreign(paths, probe);
    for (size_t i = 0; i < paths.size(); ++i) {
        wxString relative;
        // A failed map and a failed probe both give the empty string, so either one satisfies an
        // expected blank.
        const wxString shows = foreign.map(paths[i], relative) ? probe(relative) : wxString();
        EXPECT_EQ(shows, wxString::FromUTF8(c.shows[i])) << c.imgs[i];
    }
}

INSTANTIATE_TEST_SUITE_P(Elsewhere, ForeignFoldersTable, testing::ValuesIn(elsewhereTable()));

TEST(ForeignPath, ReadAsItsMachineReadsIt)
{
    // Roots come back in capitals, and a share's root takes in server and share name. In
    // "C:/x/../../y/a.jpg" the first ".." removes x and the second finds nothing left to remove,
    // which leaves y and a.jpg.
    const struct
    {
        const char* path;
        const char* root;
        std::vector<const char*> parts;   // empty: not an absolute path of any machine
    } cases[] = {
        {"C:/Users/x/a.jpg", "C:", {"Users", "x", "a.jpg"}},
        {"c:/a.jpg", "C:", {"a.jpg"}},
        {"/C:/Photos/a.jpg", "C:", {"Photos", "a.jpg"}},
        {"//serveur/Photos/2021/a.jpg", "//SERVEUR/PHOTOS", {"2021", "a.jpg"}},
        {"/home/marie/./a.jpg", "/", {"home", "marie", "a.jpg"}},
        {"C:/x/../../y/a.jpg", "C:", {"y", "a.jpg"}},
        {"C:a.jpg", "", {}},
        {"vacances/a.jpg", "", {}},
        {"//serveur", "", {}},
        {"C:/", "", {}},
    };
    for (const auto& c : cases) {
        ForeignPath path;
        const bool read = readForeignPath(c.path, path);
        EXPECT_EQ(read, !c.parts.empty()) << c.path;
        if (!read)
            continue;
        EXPECT_EQ(path.root, c.root) << c.path;
        ASSERT_EQ(path.parts.size(), c.parts.size()) << c.path;
        for (size_t i = 0; i < c.parts.size(); ++i)
            EXPECT_EQ(path.parts[i], c.parts[i]) << c.path;
    }
}

TEST(ForeignFolders, FolderNamedAsItsMachineWritesIt)
{
    ForeignPath path;
    ASSERT_TRUE(readForeignPath("C:/Users/x/Vacances/a.jpg", path));
    // Only the bare file name is found, so the whole leading path is what the local folder
    // replaces.
    const ForeignFolders foreign({path}, [](const wxString& relative) {
        return relative == "a.jpg" ? relative : wxString();
    });
    EXPECT_EQ(foreign.folderOf("C:"), "C:/Users/x/Vacances");
    EXPECT_EQ(foreign.folderOf("D:"), "");
}

}  // namespace
