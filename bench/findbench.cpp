// photoviewer-find-bench: what the find window and the reload's watch cost
// at 20 000 photos. Prints figures (median of 7 runs); not a test.
//
// - folding every photo's four texts once, when the find window first
//   searches a catalogue;
// - one key typed: the next match and the count, for queries that match
//   many, few and no photos;
// - the watch's list: each photo's path resolved and made absolute, as the
//   viewer does after a start-up or a reload (a folder of 20 000 files).

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

#include <wx/dir.h>
#include <wx/ffile.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/init.h>

#include "catalogue/path.h"
#include "reload/cataloguewatch.h"
#include "find/findtext.h"

namespace {

const int photos = 20000;

double medianMs(const std::function<void()>& work, int runs = 7)
{
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        work();
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
}

const wchar_t* places[] = {L"Île de Ré", L"Biarritz", L"Saint-Étienne", L"München", L"Besançon"};
const wchar_t* months[] = {L"janvier", L"février", L"août", L"décembre", L"MARS"};
const wchar_t* themes[] = {L"Mer", L"Architecture", L"Famille", L"Été", L"Œuvres"};

}

int main()
{
    wxInitializer init;
    FindTexts texts;
    const double fold = medianMs([&] {
        texts.clear();
        for (int i = 0; i < photos; ++i)
            texts.add(wxString::Format(L"Photo numéro %d à la plage", i), places[i % 5],
                      wxString::Format(L"%d %ls %d", 1 + i % 28, months[i % 5], 2000 + i % 24),
                      themes[i % 5]);
    });
    std::printf("fold %d photos' texts once: %.1f ms\n", photos, fold);
    for (const wchar_t* query : {L"e", L"aout", L"ile de re", L"numero 19999", L"absent"}) {
        const std::wstring folded = foldForFind(query);
        long found = 0;
        size_t count = 0;
        const double ms = medianMs([&] {
            found = texts.next(folded, photos / 2, 1, true);
            count = texts.count(folded);
        });
        std::printf("a key typed, \"%ls\" (%zu matches): %.2f ms\n", query, count, ms);
        (void)found;
    }

    // The watch's list over a folder of 20 000 files.
    const wxString dir = wxFileName::CreateTempFileName("findbench");
    wxRemoveFile(dir);
    wxMkdir(dir);
    std::vector<wxString> paths;
    for (int i = 0; i < photos; ++i) {
        paths.push_back(wxString::Format("%s/photo-%05d.jpg", dir, i));
        wxFFile(paths.back(), "w").Close();
    }
    std::vector<wxString> watched;
    const double resolve = medianMs([&] {
        watched.clear();
        for (const wxString& path : paths)
            watched.push_back(watchedPath(resolvePicturePath(path)));
    }, 3);
    std::printf("the watch's list of %d pictures (resolved, made absolute): %.1f ms\n", photos, resolve);
    wxDir::Remove(dir, wxPATH_RMDIR_RECURSIVE);
    return 0;
}
