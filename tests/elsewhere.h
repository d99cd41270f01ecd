/*
 * Holds a table of cases, each pairing a set of copied files with the paths a catalogue recorded
 * elsewhere and the result expected for each path. The table is built on the first call and shared
 * by reference afterwards, so a test can loop over it or be parameterised by it. GoogleTest's
 * printer hook makes a case appear by its description.
 */
#ifndef PHOTOVIEWER_TESTS_ELSEWHERE_H
#define PHOTOVIEWER_TESTS_ELSEWHERE_H

// Catalogues written on other machines and copied here, whole or in part:
// the files copied, the catalogue's img texts, and the file each photo
// must show ("" : none, its picture reported missing).

#include <ostream>
#include <string>
#include <vector>

struct Elsewhere
{
    // Streamed as it stands by PrintTo, so it must not be null.
    const char* what;
    std::vector<std::string> files;   // under the catalogue's folder
    // Pairs by index with shows, so the two need equal lengths; files may be longer or shorter.
    std::vector<std::string> imgs;
    std::vector<std::string> shows;   // one a photo
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the same namespace as
// Elsewhere.
inline void PrintTo(const Elsewhere& c, std::ostream* os)
{
    *os << c.what;
}

inline const std::vector<Elsewhere>& elsewhereTable()
{
    // Initialisers go by position, and the three lists share one type, so swapping two still
    // compiles. In the tree copied in part, C:\P\Vacances stands for the catalogue's folder:
    // 2022\a.jpg shows 2022/a.jpg, while 2023\c.jpg, absent from files, expects "".
    static const std::vector<Elsewhere> table = {
        {"one folder copied, its sibling not: the camera's name there is not this one's",
         {"IMG_0001.jpg", "IMG_0002.jpg"},
         {"C:\\Users\\x\\Pictures\\Vacances\\IMG_0001.jpg", "C:\\Users\\x\\Pictures\\Noel\\IMG_0001.jpg",
          "C:\\Users\\x\\Pictures\\Vacances\\IMG_0002.jpg"},
         {"IMG_0001.jpg", "", "IMG_0002.jpg"}},
        {"a year not copied, and another IMG_0001.jpg at the top",
         {"IMG_0001.jpg", "2020/IMG_0005.jpg", "2020/IMG_0006.jpg"},
         {"C:\\Photos\\2019\\IMG_0001.jpg", "C:\\Photos\\2020\\IMG_0005.jpg",
          "C:\\Photos\\2020\\IMG_0006.jpg"},
         {"", "2020/IMG_0005.jpg", "2020/IMG_0006.jpg"}},
        {"the same camera names in several folders",
         {"2022/IMG_0001.jpg", "2023/IMG_0001.jpg", "2023/IMG_0002.jpg", "IMG_0001.jpg"},
         {"D:\\P\\2022\\IMG_0001.jpg", "D:\\P\\2023\\IMG_0001.jpg", "D:\\P\\2023\\IMG_0002.jpg"},
         {"2022/IMG_0001.jpg", "2023/IMG_0001.jpg", "2023/IMG_0002.jpg"}},
        {"a trailing part that would reach another folder's file",
         {"2023/plage.jpg", "2023/dune.jpg"},
         {"C:\\Users\\x\\Vacances\\2023\\plage.jpg", "C:\\Users\\x\\Vacances\\2023\\dune.jpg",
          "C:\\Users\\x\\Travail\\2023\\plage.jpg"},
         {"2023/plage.jpg", "2023/dune.jpg", ""}},
        {"a tree copied in part: what is under its folder and missing stays missing",
         {"2022/a.jpg", "2023/b.jpg"},
         {"C:\\P\\Vacances\\2022\\a.jpg", "C:\\P\\Vacances\\2023\\b.jpg", "C:\\P\\Vacances\\2023\\c.jpg",
          "C:\\P\\Famille\\d.jpg"},
         {"2022/a.jpg", "2023/b.jpg", "", ""}},
        {"two drives, each its own folder",
         {"a.jpg", "2010/b.jpg", "2010/c.jpg"},
         {"C:\\Photos\\a.jpg", "D:\\Archives\\2010\\b.jpg", "d:\\archives\\2010\\c.jpg"},
         {"a.jpg", "2010/b.jpg", "2010/c.jpg"}},
        {"a share, a file URL and a POSIX root",
         {"2021/a.jpg", "2021/b.jpg", "c.jpg"},
         {"\\\\nas\\photos\\2021\\a.jpg", "file:///C:/Users/x/2021/b.jpg", "/home/marie/Images/c.jpg"},
         {"2021/a.jpg", "2021/b.jpg", "c.jpg"}},
        {"Windows' folders in any case, files in another case",
         {"a.jpg", "B.JPG"},
         {"c:\\users\\X\\vacances\\a.jpg", "C:\\Users\\x\\Vacances\\b.jpg"},
         {"a.jpg", "B.JPG"}},
        {"two sibling folders as good: which was copied cannot be told",
         {"x.jpg"},
         {"C:\\P\\A\\x.jpg", "C:\\P\\B\\x.jpg"},
         {"", ""}},
        {"nothing copied", {"autre.jpg"}, {"C:\\P\\a.jpg", "C:\\P\\b.jpg"}, {"", ""}},
    };
    // The reference stays valid until static destruction at exit.
    return table;
}

#endif
