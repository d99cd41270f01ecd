// The sections that measure the load: the loader against the framework's
// decoding, the program's start-up, its memory and its checks.

#include "sections.h"

void Bench::load()
{
    say("== load: readCatalogue against wxImage::LoadFile of the same files, one "
        "after another (target <= 1.03), and against bare libjpeg-turbo\n");
    const struct
    {
        const char* name;
        bool jpeg;
    } sets[] = {{"jpeg12-420", true}, {"jpeg12-444", true}, {"jpeg24-420", true},
                {"jpeg24-444", true}, {"png12", false},     {"png12-alpha", false}};
    for (const auto& s : sets) {
        if (!opt.wantsSet(s.name))
            continue;
        const LoadResult r = measureLoad(in(s.name), opt.runs, s.jpeg);
        say("%-12s %3zu files %4.0f MP  readCatalogue %s  LoadFile %s\n", s.name, r.files,
            r.megapixels, r.catalogue.str().c_str(), r.loadFile.str().c_str());
        if (s.jpeg)
            say("%-12s libjpeg %s\n", "", r.libjpeg.str().c_str());
        // The two kinds of ratio can differ: runs of 100/100, 120/100 and 90/60 ms have ratios
        // 1.0, 1.2 and 1.5, median 1.2, while both medians are 100 and give 1.0.
        say("%-12s load ratio %s (median of the runs' ratios; of the medians %s, of "
            "processor times %s)",
            "", pairedRatio(r.catalogue, r.loadFile).c_str(),
            ratio(r.catalogue.med(), r.loadFile.med()).c_str(),
            ratio(r.catalogueCpu.med(), r.loadFileCpu.med()).c_str());
        if (s.jpeg)
            say("\n%-12s against libjpeg %s (LoadFile against libjpeg %s)", "",
                pairedRatio(r.catalogue, r.libjpeg).c_str(),
                pairedRatio(r.loadFile, r.libjpeg).c_str());
        say("\n%-12s pixels %s%s\n", "",
            r.identical ? "identical to LoadFile's" : "DIFFER FROM LoadFile's",
            s.jpeg ? (r.libjpegIdentical ? " and libjpeg's" : ", NOT to libjpeg's") : "");
    }
    say("\n");
}

// The plain set is measured once, first, and is the divisor for both others, so the three must
// hold the same pictures for the ratios to mean anything.
void Bench::finish()
{
    say("== finish: readCatalogue of 12 MP JPEGs with Orientation 6 or a Display P3 "
        "profile against the same JPEGs plain (target <= 1.15), peak memory against the "
        "pixel bytes (target <= 1.05)\n");
    const LoadResult plain = measureLoad(in("jpeg12-plain"), opt.runs, false);
    // A process that loads an empty catalogue shows the memory taken without any picture; it is
    // subtracted below, so that only the growth is set against the pixels.
    const MemoryResult emptyCat = childMemory("catalogue", in("empty"));
    const MemoryResult plainMem = childMemory("catalogue", in("jpeg12-plain"));
    // hwmKb counts units of 1024 bytes: 35 500 kB above the empty catalogue are 36.35 MB, which
    // against 36 MB of pixels is a ratio of 1.01.
    say("%-13s %3zu files  readCatalogue %s  memory +%.1f MB for %.1f MB of pixels "
        "(ratio %s)\n",
        "jpeg12-plain", plain.files, plain.catalogue.str().c_str(),
        (plainMem.hwmKb - emptyCat.hwmKb) / 1024.0, plainMem.rawBytes / 1e6,
        ratio(double(plainMem.hwmKb - emptyCat.hwmKb) * 1024, double(plainMem.rawBytes)).c_str());
    for (const char* name : {"jpeg12-o6", "jpeg12-p3"}) {
        const LoadResult r = measureLoad(in(name), opt.runs, false);
        const MemoryResult m = childMemory("catalogue", in(name));
        say("%-13s %3zu files  readCatalogue %s  against plain %s (of the medians %s)  "
            "memory +%.1f MB for %.1f MB of pixels (ratio %s)\n",
            name, r.files, r.catalogue.str().c_str(),
            pairedRatio(r.catalogue, plain.catalogue).c_str(),
            ratio(r.catalogue.med(), plain.catalogue.med()).c_str(),
            (m.hwmKb - emptyCat.hwmKb) / 1024.0, m.rawBytes / 1e6,
            ratio(double(m.hwmKb - emptyCat.hwmKb) * 1024, double(m.rawBytes)).c_str());
    }
    say("\n");
}

void Bench::memory()
{
    say("== memory: peak (VmHWM) of a process loading the catalogue, above the same "
        "on an empty catalogue, against the pixel bytes w*h*3 (+w*h alpha) "
        "(target <= 1.03)\n");
    const MemoryResult emptyCat = childMemory("catalogue", in("empty"));
    const MemoryResult emptyBare = childMemory("loadfile", in("empty"));
    say("empty catalogue: %ld kB through readCatalogue, %ld kB through LoadFile\n",
        emptyCat.hwmKb, emptyBare.hwmKb);
    for (const char* name : {"jpeg12-420", "jpeg12-444", "jpeg24-420", "jpeg24-444", "png12",
                             "png12-alpha", "small"}) {
        if (!opt.wantsSet(name))
            continue;
        std::vector<double> cat, bare;
        long long raw = 0;
        // Half the runs, rounded down, but at least one: 7 give 3, and 1 gives 1 rather than 0,
        // which would leave median() no figures.
        for (int run = 0; run < std::max(1, opt.runs / 2); ++run) {
            const MemoryResult c = childMemory("catalogue", in(name));
            const MemoryResult b = childMemory("loadfile", in(name));
            cat.push_back(double(c.hwmKb - emptyCat.hwmKb) * 1024);
            bare.push_back(double(b.hwmKb - emptyBare.hwmKb) * 1024);
            raw = c.rawBytes;
        }
        say("%-12s pixels %7.1f MB  readCatalogue +%7.1f MB  ratio %s   LoadFile +%7.1f "
            "MB  ratio %s\n",
            name, raw / 1e6, median(cat) / 1e6, ratio(median(cat), double(raw)).c_str(),
            median(bare) / 1e6, ratio(median(bare), double(raw)).c_str());
        // startup() divides by this figure; when it finds none, it loads the set itself to count
        // the pixels.
        if (std::string(name) == "jpeg12-420")
            raw12 = raw;
    }
    say("\n");
}

void Bench::startup()
{
    say("== start-up: the program (%s) from its start to its window mapped on the X "
        "server, and to its event loop answering, against LoadFile of the same pictures "
        "(in a fresh process, as the program's) plus the program's start on an empty "
        "catalogue, measured side by side (target <= 1.05)\n",
        opt.program.c_str());
    Launcher launcher;
    if (!launcher.ok()) {
        say("no X display\n\n");
        return;
    }
    // The catalogue is named by a relative path here and again near the end of the section, so
    // this must stay the working directory throughout.
    wxSetWorkingDirectory(in("jpeg12-420"));
    const std::vector<wxString> files = picturesOf("photos.xml");
    Figure emptyMap, emptyAnswer, fullMap, fullAnswer, bare, bareCpu;
    std::vector<double> emptyHwm, fullHwm, ratios;
    Launch l;
    // Both launches are discarded: they bring the program and the pictures into the system's file
    // cache, so that the first measured run is not slower than the rest.
    launcher.run(opt.program, in("empty"), l);   // warm-up
    launcher.run(opt.program, in("jpeg12-420"), l);
    for (int run = 0; run < opt.runs; ++run) {
        Launch empty, full;
        // A run counts only when both launches succeed, which keeps the lists below the same
        // length and makes each ratio from figures of one run.
        if (!launcher.run(opt.program, in("empty"), empty) ||
            !launcher.run(opt.program, in("jpeg12-420"), full))
            continue;
        timed(bare, bareCpu, [&] {
            // All the images are held until the last is read, as a catalogue holds them, so no
            // picture reuses the memory of the one before.
            std::vector<wxImage> images(files.size());
            for (size_t i = 0; i < files.size(); ++i)
                images[i].LoadFile(files[i]);
        });
        emptyMap.runs.push_back(empty.mappedMs);
        emptyAnswer.runs.push_back(empty.answersMs);
        emptyHwm.push_back(empty.hwmKb);
        fullMap.runs.push_back(full.mappedMs);
        fullAnswer.runs.push_back(full.answersMs);
        fullHwm.push_back(full.hwmKb);
        // With 100 ms for the empty window, 500 ms for LoadFile and 615 ms for the full one, this
        // is 615 / 600 = 1.025.
        ratios.push_back(full.mappedMs / (empty.mappedMs + bare.runs.back()));
    }
    say("empty catalogue:  mapped %s  answers %s\n", emptyMap.str().c_str(),
        emptyAnswer.str().c_str());
    say("12 x 12 MP JPEG:  mapped %s  answers %s\n", fullMap.str().c_str(),
        fullAnswer.str().c_str());
    say("bare LoadFile of the 12 files: %s\n", bare.str().c_str());
    say("start-up ratio: mapped / (empty mapped + LoadFile) = %.3f (median of the runs' "
        "ratios; of the medians %s)\n",
        median(ratios), ratio(fullMap.med(), emptyMap.med() + bare.med()).c_str());
    // raw12 is still 0 when memory() has not measured jpeg12-420 before; the pictures are then
    // loaded here, after the timings, to count their bytes.
    if (raw12 <= 0) {
        Catalogue c;
        readCatalogue("photos.xml", c);
        for (const auto& p : c)
            raw12 += pixelBytes(p->image);
    }
    if (!fullHwm.empty())
        say("program's peak memory above the empty catalogue: %.1f MB for %.1f MB of "
            "pixels, ratio %s\n",
            (median(fullHwm) - median(emptyHwm)) * 1024 / 1e6, raw12 / 1e6,
            ratio((median(fullHwm) - median(emptyHwm)) * 1024, double(raw12)).c_str());
    say("\n");
}

void Bench::small()
{
    say("== 10 000 small pictures (160x120 JPEG): load, list fill, frame shown "
        "(target: frame in under 2 s)\n");
    const wxString dir = in("small");
    const LoadResult r = measureLoad(dir, opt.runs, true);
    say("load: readCatalogue %s  LoadFile %s  libjpeg %s\n", r.catalogue.str().c_str(),
        r.loadFile.str().c_str(), r.libjpeg.str().c_str());
    say("load ratio %s (median of the runs' ratios; of the medians %s, of processor "
        "times %s), against libjpeg %s; pixels %s\n",
        pairedRatio(r.catalogue, r.loadFile).c_str(),
        ratio(r.catalogue.med(), r.loadFile.med()).c_str(),
        ratio(r.catalogueCpu.med(), r.loadFileCpu.med()).c_str(),
        pairedRatio(r.catalogue, r.libjpeg).c_str(),
        r.identical ? "identical to LoadFile's" : "DIFFER FROM LoadFile's");

    // The frame's constructor, on this catalogue and on an empty one; the
    // difference, less the load, is what the list costs.
    Figure ctorSmall, ctorEmpty, fill, shownSmall;
    for (int run = 0; run < std::max(1, opt.runs / 2); ++run) {
        for (const bool full : {false, true}) {
            // The working directory is all that differs between the two frames: the constructor is
            // given no path.
            wxSetWorkingDirectory(full ? dir : in("empty"));
            auto t0 = Clock::now();
            auto* frame = new MyFrame(kTitle, wxPoint(50, 50), wxSize(450, 340));
            (full ? ctorSmall : ctorEmpty).runs.push_back(msSince(t0));
            t0 = Clock::now();
            frame->Show(true);
            // Events must run for the window to be shown; Update() then forces the pending paint,
            // so that the figure ends with a painted window and not a queued one.
            yieldUntil([&] { return frame->IsShownOnScreen(); });
            frame->Update();
            if (full)
                shownSmall.runs.push_back(msSince(t0));
            // Destroy() on a frame only queues its deletion, hence the settle() before the next
            // one is made.
            frame->Destroy();
            settle();
        }
    }
    // What MyFrame::fillList does, into the same kind of list.
    {
        Catalogue c;
        wxSetWorkingDirectory(dir);
        readCatalogue("photos.xml", c);
        for (int run = 0; run < std::max(1, opt.runs / 2); ++run) {
            auto* frame = new wxFrame(nullptr, wxID_ANY, "bench");
            auto* list = new PhotoList(frame, wxID_ANY, c);
            const auto t0 = Clock::now();
            list->showCatalogue();
            fill.runs.push_back(msSince(t0));
            frame->Destroy();
            settle();
        }
    }
    say("frame constructor, in this process: %s (empty catalogue %s)\n",
        ctorSmall.str().c_str(), ctorEmpty.str().c_str());
    say("list fill alone (%zu photos): %s\n", r.files, fill.str().c_str());
    say("Show to shown and painted: %s\n", shownSmall.str().c_str());

    Launcher launcher;
    if (launcher.ok()) {
        Figure map, answer;
        Launch l;
        for (int run = 0; run < std::max(1, opt.runs / 2); ++run)
            if (launcher.run(opt.program, dir, l)) {
                map.runs.push_back(l.mappedMs);
                answer.runs.push_back(l.answersMs);
            }
        say("the program: start to frame mapped %s, answering %s\n", map.str().c_str(),
            answer.str().c_str());
    }
    say("\n");
}

void Bench::paths()
{
    const int count = 5000;
    say("== image paths: resolvePicturePath for %d photos of one folder of %d files\n",
        count, count);
    char templ[] = "/tmp/photoviewer-bench-paths-XXXXXX";
    if (!mkdtemp(templ)) {
        say("no temporary folder\n\n");
        return;
    }
    const wxString base = wxString::FromUTF8(templ);
    wxMkdir(base + "/album");
    wxArrayString names;
    for (int i = 0; i < count; ++i) {
        names.Add(wxString::Format("photo %05d.jpg", i));
        wxFile().Create(base + "/album/" + names.back());
    }
    // A folder changed in the last seconds is listed again at each
    // lookup; the figures are those of a folder left alone.
    wxSleep(3);
    // Each entry turns a plain name into one way of writing it in a catalogue: for photo
    // 00007.jpg, capitals gives ALBUM\PHOTO 00007.JPG. The two absent forms name files that were
    // not created, so they time a lookup that fails.
    const struct
    {
        const char* what;
        std::function<wxString(const wxString&)> written;
    } cases[] = {
        {"exact", [](const wxString& n) { return "album/" + n; }},
        {"own line", [](const wxString& n) { return "album/" + n + "\n    "; }},
        {"backslashes", [](const wxString& n) { return "album\\" + n; }},
        {"capitals", [](const wxString& n) { return "ALBUM\\" + n.Upper(); }},
        {"trailing dot", [](const wxString& n) { return "album/" + n + "."; }},
        {"drive letter", [](const wxString& n) { return "C:\\Users\\Marie\\album\\" + n; }},
        {"absent", [](const wxString& n) { return "ALBUM/absent " + n; }},
        {"absent, abs.", [](const wxString& n) { return "C:\\Photos\\ALBUM\\absent " + n; }},
    };
    for (const auto& c : cases) {
        std::vector<wxString> written;
        for (const wxString& n : names)
            written.push_back(c.written(n));
        Figure wall, cpu;
        for (int r = 0; r < opt.runs; ++r)
            timed(wall, cpu, [&] {
                // As a load does: the catalogue's foreign folders once,
                // then each path.
                const ForeignFolders foreign = foreignFoldersOf(written, base);
                for (const wxString& w : written)
                    resolvePicturePath(w, base, foreign);
            });
        // Milliseconds for all the photos times 1000, divided by their count: 50 ms for 5000
        // photos is 10 us each.
        say("%-12s %s  (%.2f us a photo)\n", c.what, wall.str().c_str(),
            wall.med() * 1000 / count);
    }
    wxFileName::Rmdir(base, wxPATH_RMDIR_RECURSIVE);
    say("\n");
}

void Bench::memcheck()
{
    say("== memcheck: the load with the memory checks against a budget that reads "
        "nothing (target: <= 1 %% of the load)\n");
    for (const char* name : {"jpeg12-420", "png12", "small"}) {
        if (name != std::string("small") && !opt.wantsSet(name))
            continue;
        wxSetWorkingDirectory(in(name));
        const std::vector<wxString> files = picturesOf("photos.xml");
        Figure with, withCpu, without, withoutCpu;
        // One budget serves the whole process, so a source set here reaches the loads below with
        // nothing passed to readCatalogue.
        MemoryBudget& budget = MemoryBudget::process();
        for (int run = 0; run < opt.runs; ++run) {
            budget.setSource({});
            timed(with, withCpu, [] {
                Catalogue c;
                readCatalogue("photos.xml", c);
            });
            budget.setSource([] { return MemoryRoom{}; });
            timed(without, withoutCpu, [] {
                Catalogue c;
                readCatalogue("photos.xml", c);
            });
        }
        // Puts back the source of the first kind of load; otherwise the constant one would stay in
        // place for whatever this process loads next.
        budget.setSource({});
        // The checks alone, on the files' first 64 KB already in memory
        // as the loader has them, and the figures read from the system.
        std::vector<std::vector<unsigned char>> heads;
        for (const wxString& f : files) {
            wxFile file(f);
            std::vector<unsigned char> head(size_t{64} * 1024);
            // A file shorter than 64 KB shrinks the buffer to what was read; a failed read returns
            // -1, raised to 0, and leaves an empty head.
            head.resize(size_t(std::max<ssize_t>(0, file.Read(head.data(), head.size()))));
            heads.push_back(std::move(head));
        }
        const wxBitmapType type =
            name == std::string("png12") ? wxBITMAP_TYPE_PNG : wxBITMAP_TYPE_JPEG;
        // The header and the need of every picture, then one reading of
        // the system's figures: the loader reads them at most every
        // 100 ms, and for every picture only once near the limit.
        Figure headers, reading;
        for (int run = 0; run < opt.runs; ++run) {
            auto t0 = Clock::now();
            uint64_t sum = 0;
            for (const auto& head : heads) {
                // As the loader asks: the decoder's library reads the header.
                const MemorySource source(head.data(), head.size());
                DecodeNeed need;
                libraryNeed(type, source, head.size(), need);
                sum += need.bytes;
            }
            // Using sum keeps the compiler from dropping the loop. The 1e-9 ms it may add is far
            // below what is printed.
            headers.runs.push_back(msSince(t0) + (sum == 0 ? 1e-9 : 0));
            t0 = Clock::now();
            // One reading is too short to time alone, so a thousand are timed and the total
            // divided; the lowest bit keeps each result in use.
            for (int i = 0; i < 1000; ++i)
                sum += systemMemoryRoom().least() & 1;
            reading.runs.push_back(msSince(t0) / 1000 + (sum == 0 ? 1e-9 : 0));
        }
        const double load = std::max(1e-9, with.med());
        // One reading per 100 ms of load and one more: a load of 1200 ms counts 12 + 1 = 13. The
        // tight figure counts one per picture instead.
        const double usual = headers.med() + reading.med() * (load / 100 + 1);
        const double tight = headers.med() + reading.med() * double(files.size());
        say("%-12s %5zu files  with checks %s  without %s  ratio %s\n", name, files.size(),
            with.str().c_str(), without.str().c_str(), pairedRatio(with, without).c_str());
        say("%-12s headers and needs %s, one reading of the figures %.3f ms: checks "
            "%.2f %% of the load (%.2f %% near the limit, a reading per picture)\n",
            "", headers.str().c_str(), reading.med(), 100 * usual / load, 100 * tight / load);
    }
    say("\n");
}

// Within each format the files grow while their content stays of one kind, so ms/MB is the column
// to read: it stays level when time follows size and climbs when time grows faster.
void Bench::shapes()
{
    say("== shapes: decoding time against file size, files made to be slow\n");
    // Lowest byte first, as both formats store numbers: le16 of 0x1234 writes 34 12, and le32
    // writes the low half, then the high.
    const auto le16 = [](std::string& s, unsigned v) { s += char(v & 0xFF); s += char(v >> 8 & 0xFF); };
    const auto le32 = [&](std::string& s, uint32_t v) { le16(s, v & 0xFFFF); le16(s, v >> 16); };
    // A 1 x 1 picture of 4 bits and its mask.
    std::string dib;
    // The header is 40 bytes long: these 12, then planes and bits in 4, then six zero fields in
    // 24. The height of 2 counts one row of picture and one of mask.
    for (uint32_t v : {40u, 1u, 2u})
        le32(dib, v);
    le16(dib, 1);
    le16(dib, 4);
    for (int i = 0; i < 6; ++i)
        le32(dib, 0);
    // 64 bytes make a palette of 16 colours at 4 bytes each, and 8 make the two rows, each padded
    // to 4. The whole comes to 112 bytes.
    dib += std::string(64 + 8, '\x11');
    // Reading from memory keeps the disk out of the figure. Each run needs a new stream, since one
    // already read no longer stands at its start.
    const auto measure = [&](const char* what, const std::string& bytes, wxImageHandler& handler) {
        Figure f;
        for (int run = 0; run < opt.runs; ++run) {
            const auto t0 = Clock::now();
            wxMemoryInputStream in(bytes.data(), bytes.size());
            wxImage image;
            handler.LoadFile(&image, in, false, -1);
            f.runs.push_back(msSince(t0));
        }
        say("%-28s %8.2f MB  %s  %.2f ms/MB\n", what, bytes.size() / 1e6, f.str().c_str(),
            f.med() / (bytes.size() / 1e6));
    };
    IconHandler icons(wxBITMAP_TYPE_ICO);
    // 65535 is the largest count the 16-bit field in the icon file's header can hold.
    for (unsigned n : {1024u, 8192u, 65535u}) {
        std::string file;
        le16(file, 0);
        le16(file, 1);
        le16(file, n);
        // The pictures start after the 6-byte header and n entries of 16 bytes: with n = 1024 the
        // first is at 16 390 and the second, 112 bytes on, at 16 502.
        const uint32_t start = 6 + 16 * n;
        for (unsigned i = 0; i < n; ++i) {
            file += std::string{1, 1, 16, 0};
            le16(file, 1);
            le16(file, 4);
            le32(file, uint32_t(dib.size()));
            le32(file, start + uint32_t(i * dib.size()));
        }
        for (unsigned i = 0; i < n; ++i)
            file += dib;
        measure(wxString::Format("icon of %u pictures", n).utf8_str(), file, icons);
    }
    BmpHandler bmps;
    for (unsigned rows : {2000u, 8000u, 32000u}) {
        std::string file = "BM";
        std::string info;
        for (uint32_t v : {40u, 1000u, rows})
            le32(info, v);
        le16(info, 1);
        le16(info, 8);
        le32(info, 1);
        for (int i = 0; i < 5; ++i)
            le32(info, 0);
        info += std::string(1024, '\x40');
        std::string codes;
        for (unsigned y = 0; y < rows; ++y) {
            // Each pair is a run length and a colour index: four runs of 250 fill the row's 1000
            // pixels. With its end mark a row takes 10 bytes, so 32 000 rows make a file of 321
            // 080 bytes that decodes to 96 MB of pixels.
            for (int k = 0; k < 4; ++k)
                codes += std::string{char(250), char(k * 7)};
            // 0 0 ends a row, and 0 1 below ends the picture. The length is given because a string
            // built from the literal alone would stop at its first zero byte.
            codes += std::string("\0\0", 2);
        }
        codes += std::string("\0\1", 2);
        // The file's size, a reserved 0, then the offset of the pixels: 14 bytes of file header,
        // 40 of picture header and 1024 of palette give 1078.
        le32(file, uint32_t(14 + info.size() + codes.size()));
        le32(file, 0);
        le32(file, uint32_t(14 + info.size()));
        measure(wxString::Format("RLE8 of 1000 x %u", rows).utf8_str(), file + info + codes, bmps);
    }
    say("\n");
}

void Bench::reserve()
{
    say("== reserve: growth beyond the pictures, from before the frame to its windows "
        "open (the log's with 1000 reports)\n");
    // CreateTempFileName makes a file to claim the name; it has to go before a folder can take its
    // place.
    const wxString dir = wxFileName::CreateTempFileName("reserve");
    wxRemoveFile(dir);
    wxMkdir(dir);
    const std::vector<wxString> big = picturesOf(in("jpeg12-420") + "/photos.xml");
    std::string xml = "<photos>";
    // With no picture in jpeg12-420 the catalogue holds only the absent photos. A relative path is
    // prefixed with its set's folder, because this catalogue is written elsewhere.
    if (!big.empty())
        xml += "<photo><nom>grande</nom><img>" +
               std::string(wxFileName(big[0]).IsAbsolute()
                               ? big[0].utf8_str()
                               : (in("jpeg12-420") + "/" + big[0]).utf8_str()) +
               "</img></photo>";
    for (int i = 0; i < 1000; ++i)
        xml += "<photo><nom>absente</nom><img>absente-" + std::to_string(i) +
               ".jpg</img></photo>";
    xml += "</photos>";
    wxFile(dir + "/photos.xml", wxFile::write).Write(xml.data(), xml.size());
    long sizeKb = 0, rssKb = 0;
    long long raw = 0;
    for (int run = 0; run < std::max(1, opt.runs / 2); ++run) {
        // The child is this same program. The path carries this process's number because
        // /proc/self, followed by the shell that popen starts, would lead to the shell.
        const std::string cmd = "/proc/" + std::to_string(getpid()) +
                                "/exe --reserve-child '" + std::string(dir.utf8_str()) + "'";
        FILE* p = popen(cmd.c_str(), "r");
        if (!p)
            continue;
        char line[256];
        long sz = 0, rss = 0;
        // Reading to the end lets the child finish its output. A line that does not match the
        // format changes nothing, so a child that prints no figures leaves sz and rss at 0.
        while (std::fgets(line, sizeof line, p))
            std::sscanf(line, "reserve size %ld rss %ld raw %lld", &sz, &rss, &raw);
        pclose(p);
        // The largest and not the median, since a reserve has to cover the worst run.
        sizeKb = std::max(sizeKb, sz);
        rssKb = std::max(rssKb, rss);
    }
    // wxRmdir removes only an empty folder, so the catalogue goes first.
    wxRemoveFile(dir + "/photos.xml");
    wxRmdir(dir);
    say("largest of the runs, less %.1f MB of pixels: address space +%.1f MB, resident "
        "+%.1f MB; reserve kept: %.0f MB of address space, %.0f MB of memory\n\n",
        raw / 1e6, (sizeKb * 1024.0 - raw) / 1e6, (rssKb * 1024.0 - raw) / 1e6,
        MemoryBudget::reserve.addressSpace / 1048576.0, MemoryBudget::reserve.memory / 1048576.0);
}
