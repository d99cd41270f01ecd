// The sections that measure the windows: a selection, a key or a click to
// the new picture painted, the zoom, full screen.

#include "sections.h"

// Measures two pictures in a small and a larger area each; selectionIn does the timing and fills
// both figures, and the fitted size is worked out again here for the printed line.
void Bench::selection()
{
    say("== selection: imageShow::setImage (fit, reduction, bitmap) against "
        "Scale(HIGH) + wxBitmap of the same picture (target <= 1.05)\n");
    for (const char* name : {"jpeg12-420", "jpeg24-420"}) {
        wxImage picture(in(name) + "/p01.jpg");
        for (const wxSize area : {wxSize(298, 198), wxSize(1000, 700)}) {
            Figure view, bare;
            selectionIn(picture, area, view, bare);
            const wxSize fitted = fitSize(area, picture.GetSize());
            say("%dx%d into %4dx%-3d (%dx%d): setImage %s  bare %s  ratio %s (of the "
                "medians %s)\n",
                picture.GetWidth(), picture.GetHeight(), area.x, area.y, fitted.x, fitted.y,
                view.str().c_str(), bare.str().c_str(), pairedRatio(view, bare).c_str(),
                ratio(view.med(), bare.med()).c_str());
        }
    }
    say("\n");
}

// Fills view and bare with one value each for every run, taken side by side, so that the values at
// the same index belong together. When the view does not get its size, both are left empty.
void Bench::selectionIn(const wxImage& picture, const wxSize& area, Figure& view, Figure& bare)
{
    auto* frame = new wxFrame(nullptr, wxID_ANY, "bench", wxPoint(0, 0), wxSize(400, 300));
    auto* show = new imageShow(frame, wxID_ANY);
    show->SetClientSize(area);
    // The frame's inside is made as large as the view's outside, borders included, so that the
    // view's own client area comes out as exactly the area asked for.
    frame->SetClientSize(show->GetSize());
    frame->Show(true);
    // The window system applies sizes later than the call, so the size is waited for and checked;
    // a fit into another area would not be comparable with the bare reduction.
    if (!yieldUntil([&] { return show->IsShownOnScreen() && show->GetClientSize() == area; })) {
        say("the view did not get its size (%dx%d)\n", show->GetClientSize().x,
            show->GetClientSize().y);
        frame->Destroy();
        return;
    }
    settle();
    // setImage takes a pointer to a non-const image, hence a copy; wxImage counts references, so
    // no pixels are duplicated.
    wxImage shown = picture;   // setImage only reads it
    const wxSize fitted = fitSize(area, picture.GetSize());
    std::unique_ptr<wxBitmap> previous;
    const auto viaView = [&] {
        const auto t0 = Clock::now();
        show->setImage(&shown);
        const double ms = msSince(t0);
        // The painting is done after the time is taken, so it is not part of the figure and is not
        // left over for the next measurement.
        show->Update();
        return ms;
    };
    const auto viaBare = [&] {
        const auto t0 = Clock::now();
        // The old bitmap is freed inside the timed stretch and before the new one is made, so the
        // two are not in memory together.
        previous.reset();
        previous.reset(new wxBitmap(picture.Scale(fitted.x, fitted.y, wxIMAGE_QUALITY_HIGH)));
        return msSince(t0);
    };
    // One untimed call of each as a warm-up; it also makes sure that previous holds a bitmap for
    // the check at the end.
    viaView();
    viaBare();
    for (int run = 0; run < opt.runs; ++run) {
        // The order changes from run to run, so neither side has the lasting advantage of coming
        // second, when the picture is already in the processor's caches.
        if (run % 2) {
            view.runs.push_back(viaView());
            bare.runs.push_back(viaBare());
        } else {
            bare.runs.push_back(viaBare());
            view.runs.push_back(viaView());
        }
    }
    // A ratio means something only if both sides made a bitmap of the same size.
    if (!show->shownBitmap() || show->shownBitmap()->GetSize() != previous->GetSize())
        say("the view shows another size than the bare reduction\n");
    frame->Destroy();
    settle();
}

// Clicks on the first two items in turn and waits each time until the screen pixel at the centre
// of the new picture has the colour computed for it beforehand.
void Bench::click()
{
    say("== click: a simulated click on a list item to its picture on screen, in the "
        "program's own frame (12 x 12 MP, 450x340 window)\n");
    // Set before the frame is made, since its constructor reads the catalogue found in the working
    // directory.
    wxSetWorkingDirectory(in("jpeg12-420"));
    auto* frame = new MyFrame(kTitle, wxPoint(50, 50), wxSize(450, 340));
    auto* list = wxDynamicCast(frame->FindWindow(ID_PHOTO_LIST), wxListCtrl);
    imageShow* view = frame->photoPanel->view;
    frame->Show(true);
    // A window not found or of another class leaves list null, and this check comes before its
    // first use.
    if (!list || !yieldUntil([&] { return view->IsShownOnScreen(); })) {
        say("the frame did not show\n\n");
        frame->Destroy();
        return;
    }
    settle();
    ScreenPixel screen;
    wxUIActionSimulator sim;
    // Where each item's picture shows its centre pixel, and its colour.
    const wxSize area = view->GetClientSize();
    struct Target
    {
        long item;
        wxPoint where;
        wxColour colour;
    };
    std::vector<Target> targets;
    for (long i = 0; i < 2 && size_t(i) < frame->catalogue.size(); ++i) {
        const wxImage& im = frame->catalogue[i]->image;
        const wxSize f = fitSize(area, im.GetSize());
        const wxImage scaled = im.Scale(f.x, f.y, wxIMAGE_QUALITY_HIGH);
        const wxPoint centre(f.x / 2, f.y / 2);
        // The picture sits in the middle of the view: in an area of 300x200 a picture fitted to
        // 267x200 starts at x = 16, and its centre pixel (133, 100) lies at (149, 100) of the
        // view. The colour is compared exactly later, so it has to come from a reduction that
        // gives the same bytes as the view's.
        targets.push_back({i, view->ClientToScreen(wxPoint((area.x - f.x) / 2 + centre.x,
                                                           (area.y - f.y) / 2 + centre.y)),
                           wxColour(scaled.GetRed(centre.x, centre.y),
                                    scaled.GetGreen(centre.x, centre.y),
                                    scaled.GetBlue(centre.x, centre.y))});
    }
    // With equal colours the old picture would pass for the new one before anything was painted.
    if (targets.size() < 2 || targets[0].colour == targets[1].colour) {
        say("no two pictures to tell apart\n\n");
        frame->Destroy();
        return;
    }
    Figure toPainted;
    for (int run = 0; run < opt.runs + 1; ++run) {
        // Run 0 clicks item 1, run 1 item 0 and so on, so each click asks for the picture that is
        // not being shown.
        const Target& t = targets[(run + 1) % 2];   // item 0 is shown first
        wxRect r;
        list->GetItemRect(t.item, r, wxLIST_RECT_LABEL);
        // The pointer travels and its events are handled before the clock starts, which leaves the
        // click alone to be timed.
        sim.MouseMove(list->ClientToScreen(r.GetPosition() + wxPoint(r.width / 2, r.height / 2)));
        settle();
        const auto t0 = Clock::now();
        sim.MouseClick();
        const bool painted = yieldUntil([&] { return screen.at(t.where) == t.colour; }, 5);
        const double ms = msSince(t0);
        // Gives up on the remaining runs but still prints the figure from those before.
        if (!painted) {
            say("the picture of item %ld did not appear\n", t.item);
            break;
        }
        if (run > 0)   // the first is a warm-up
            toPainted.runs.push_back(ms);
        settle();
    }
    say("click to picture painted: %s\n\n", toPainted.str().c_str());
    frame->Destroy();
    settle();
}

// Runs act and returns the milliseconds until the probe's pixel has its colour, or -1 if that is
// not seen. A second thread watches the screen while this one handles the events that lead to the
// painting. The pixel must have another colour beforehand: one that already matches is reported at
// the first look, before act has had any effect.
double Bench::toPainted(const std::function<void()>& act, const Probe& probe,
                        const ScreenPixel&)
{
    std::atomic<bool> seen{false}, stop{false};
    Clock::time_point when;
    // Packed as red, green, blue from the high byte down, the layout of a pixel on a usual 24-bit
    // X screen: pure red is 0xff0000.
    const unsigned long wanted = (unsigned long)(probe.colour.Red()) << 16 |
                                 (unsigned long)(probe.colour.Green()) << 8 |
                                 probe.colour.Blue();
    const auto t0 = Clock::now();
    std::thread watcher([&] {
        // The watcher opens a connection of its own, as Xlib connections are not made for use from
        // several threads without special setup. If it cannot be opened, seen stays false and the
        // result is -1.
        Display* display = XOpenDisplay(nullptr);
        if (!display)
            return;
        while (!stop) {
            XImage* im = XGetImage(display, DefaultRootWindow(display), probe.where.x,
                                   probe.where.y, 1, 1, AllPlanes, ZPixmap);
            // The mask drops the unused top byte. A failed capture becomes all ones, which cannot
            // equal a wanted value of 24 bits.
            const unsigned long px = im ? XGetPixel(im, 0, 0) & 0xffffff : ~0ul;
            if (im)
                XDestroyImage(im);
            if (px == wanted) {
                // The time is written before seen is set and read only after the join, so it needs
                // no lock of its own.
                when = Clock::now();
                seen = true;
                break;
            }
            // The pause limits the load on the X server; a painting can be noticed late by about
            // this much plus one capture.
            std::this_thread::sleep_for(std::chrono::microseconds(300));
        }
        XCloseDisplay(display);
    });
    // Runs on the calling thread, and the frame's events are handled only once it has returned, so
    // act must not block.
    act();
    yieldUntil([&] { return seen.load(); }, 10);
    // Ends the watcher when the colour did not come; without it the join would wait for ever.
    stop = true;
    watcher.join();
    return seen ? std::chrono::duration<double, std::milli>(when - t0).count() : -1;
}

// Writes catalogues of three sizes that share three tiny pictures, so that the length of the list
// and not the decoding makes the difference. It measures the keys and clicks in the real frame,
// then the list alone, and closes with switching on large pictures in two window sizes.
void Bench::list()
{
    say("== list: the window on N photos (160x120 pictures of three colours in turn): "
        "Down, End/Home and a click to the new picture painted (target: 20 000 <= 1.2 x "
        "200), list fill and first layout\n");
    // The call creates a file to reserve a unique name; the file is removed so that a directory
    // can take the name.
    const wxString top = wxFileName::CreateTempFileName("photoviewer-list");
    wxRemoveFile(top);
    wxMkdir(top);
    const wxColour colours[] = {wxColour(255, 0, 0), wxColour(0, 255, 0), wxColour(0, 0, 255)};
    const char* files[] = {"r.png", "v.png", "b.png"};
    // Plain colours in a lossless format reach the screen unchanged, so an exact comparison of one
    // pixel tells which picture is shown.
    for (int i = 0; i < 3; ++i) {
        wxImage im(160, 120, false);
        im.SetRGB(wxRect(0, 0, 160, 120), colours[i].Red(), colours[i].Green(),
                  colours[i].Blue());
        im.SaveFile(top + "/" + files[i], wxBITMAP_TYPE_PNG);
    }
    const size_t counts[] = {200, 2000, 20000};
    Figure down[3], far[3], clicks[3], fills[3], layouts[3];
    for (int c = 0; c < 3; ++c) {
        const wxString dir = wxString::Format("%s/%zu", top, counts[c]);
        wxMkdir(dir);
        {
            std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<photos>\n";
            // Photo i uses picture i % 3, one directory up, so neighbours in the list differ in
            // colour. The two escaped bytes are an e with an acute accent in UTF-8, as the XML
            // header declares.
            for (size_t i = 0; i < counts[c]; ++i)
                xml += "<photo><nom>Photo num\xc3\xa9ro " + std::to_string(i + 1) +
                       "</nom><img>../" + files[i % 3] + "</img><lieu>Nice</lieu></photo>\n";
            xml += "</photos>\n";
            FILE* f = std::fopen((dir + "/photos.xml").fn_str(), "wb");
            if (f) {
                std::fwrite(xml.data(), 1, xml.size(), f);
                std::fclose(f);
            }
        }
        wxSetWorkingDirectory(dir);
        auto* frame = new MyFrame(kTitle, wxPoint(50, 50), wxSize(450, 340));
        auto* photos = dynamic_cast<PhotoList*>(frame->FindWindow(ID_PHOTO_LIST));
        imageShow* view = frame->photoPanel->view;
        frame->Show(true);
        if (!photos || !yieldUntil([&] { return view->IsShownOnScreen(); })) {
            say("the frame did not show\n");
            frame->Destroy();
            continue;
        }
        settle();
        ScreenPixel screen;
        wxUIActionSimulator sim;
        XInput input;
        const wxPoint centre = view->ClientToScreen(
            wxPoint(view->GetClientSize().x / 2, view->GetClientSize().y / 2));
        // The picture is one colour throughout, so the view's centre serves for each item and the
        // item's number gives the colour to wait for.
        const auto probeFor = [&](long item) { return Probe{centre, colours[item % 3]}; };
        const auto clickItem = [&](long item) {
            wxRect r;
            photos->GetItemRect(item, r);
            sim.MouseMove(photos->rows()->ClientToScreen(r.GetPosition() +
                                                         wxPoint(20, r.height / 2)));
            settle();
            return toPainted([&] { input.click(); }, probeFor(item), screen);
        };
        clickItem(1);   // the list has the focus from here on
        settle();
        const long n = long(counts[c]);
        for (int run = 0; run < opt.runs + 1; ++run) {
            // Each step goes to a colour other than the one on the screen. From item 1, Down shows
            // item 2, colour 2; End shows the last, colour 1, since 199, 1999 and 19999 all leave
            // 1 when divided by 3; Home shows colour 0; the click goes to item 1 or 2. Another
            // count or order has to keep this.
            const long from = photos->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
            const double d = toPainted([&] { input.key(XK_Down); }, probeFor(from + 1), screen);
            settle();
            const double e = toPainted([&] { input.key(XK_End); }, probeFor(n - 1), screen);
            settle();
            const double h = toPainted([&] { input.key(XK_Home); }, probeFor(0), screen);
            settle();
            // Even runs leave item 2 selected and odd runs item 1, which is where the next run's
            // Down starts.
            const double k = clickItem(run % 2 ? 1 : 2);
            settle();
            if (d < 0 || e < 0 || h < 0 || k < 0) {
                say("%zu photos: a picture did not appear\n", counts[c]);
                break;
            }
            if (run == 0)
                continue;   // warm-up
            down[c].runs.push_back(d);
            far[c].runs.push_back(e);
            far[c].runs.push_back(h);
            clicks[c].runs.push_back(k);
        }
        // The list alone on the loaded catalogue: filled, then laid out and painted.
        for (int run = 0; run < std::max(1, opt.runs / 2); ++run) {
            // Hides the directory name also called top until the loop body ends; the removal
            // further down uses the outer one.
            auto* top = new wxFrame(nullptr, wxID_ANY, "bench", wxPoint(0, 0), wxSize(300, 500));
            // Shares the catalogue the frame has loaded, so no picture is read again; the frame is
            // therefore destroyed only after this loop.
            auto* fresh = new PhotoList(top, wxID_ANY, frame->catalogue);
            fresh->SetMinSize(wxSize(100, 80));
            auto t0 = Clock::now();
            fresh->showCatalogue();
            fills[c].runs.push_back(msSince(t0));
            t0 = Clock::now();
            top->Show(true);
            yieldUntil([&] { return fresh->IsShownOnScreen(); });
            // Forces the pending painting now, so that it falls inside the timed stretch.
            fresh->Update();
            layouts[c].runs.push_back(msSince(t0));
            top->Destroy();
            settle();
        }
        frame->Destroy();
        settle();
    }
    for (int c = 0; c < 3; ++c)
        say("%5zu photos: Down %s  End/Home %s  click %s  fill %s  first layout %s\n",
            counts[c], down[c].str().c_str(), far[c].str().c_str(), clicks[c].str().c_str(),
            fills[c].str("ms").c_str(), layouts[c].str().c_str());
    say("20 000 against 200: Down %s  End/Home %s  click %s\n",
        ratio(down[2].med(), down[0].med()).c_str(), ratio(far[2].med(), far[0].med()).c_str(),
        ratio(clicks[2].med(), clicks[0].med()).c_str());
    wxFileName::Rmdir(top, wxPATH_RMDIR_RECURSIVE);
    // The working directory was inside the tree just removed, so the process moves to one that
    // still exists.
    wxSetWorkingDirectory(opt.inputs);
    for (const wxSize& size : {wxSize(450, 340), wxSize(1150, 850)})
        switching(size);
    say("\n");
}

// Times Down on large pictures, alternating between a view that may use its prepared neighbours
// and one whose prepared pictures were dropped just before the key.
void Bench::switching(const wxSize& size)
{
    wxSetWorkingDirectory(in("jpeg12-420"));
    auto* frame = new MyFrame(kTitle, wxPoint(0, 0), size);
    auto* photos = dynamic_cast<PhotoList*>(frame->FindWindow(ID_PHOTO_LIST));
    imageShow* view = frame->photoPanel->view;
    frame->Show(true);
    // Fewer than three photos could not give a photo two different neighbours.
    if (!photos || frame->catalogue.size() < 3 ||
        !yieldUntil([&] { return view->IsShownOnScreen(); })) {
        say("12 MP: the frame did not show\n");
        frame->Destroy();
        return;
    }
    settle();
    ScreenPixel screen;
    wxUIActionSimulator sim;
    XInput input;
    const wxSize area = view->GetClientSize();
    const double scale = view->GetContentScaleFactor();
    // For each photo, a point of the view where it differs from the photo before it.
    std::vector<Probe> probes;
    std::vector<wxImage> fitted;
    // Fitted by the same function and at the same scale for each photo, to know beforehand which
    // colours to look for on the screen.
    for (const auto& p : frame->catalogue)
        fitted.push_back(fitBitmap(p->image, area, scale).bitmap.ConvertToImage());
    for (size_t i = 0; i < fitted.size(); ++i) {
        const wxImage& im = fitted[i];
        const wxSize f = fitSize(area, frame->catalogue[i]->image.GetSize());
        if (f.x <= 0 || im.GetWidth() < f.x) {
            probes.push_back(Probe{wxPoint(), wxColour()});
            continue;
        }
        const wxPoint origin((area.x - f.x) / 2, (area.y - f.y) / 2);
        Probe probe{wxPoint(), wxColour()};
        // Tries up to 400 points from the centre on, 7 to the right and 3 down each time, wrapping
        // at the edges. In 1000x750 it goes from (500, 375) to (507, 378), and step 72 is at (4,
        // 591). If none will do, the probe keeps an unset colour.
        for (int step = 0; step < 400; ++step) {
            const int x = (f.x / 2 + step * 7) % f.x, y = (f.y / 2 + step * 3) % f.y;
            const wxColour here(im.GetRed(x, y), im.GetGreen(x, y), im.GetBlue(x, y));
            // The photo before the first is taken to be the last, (0 + 12 - 1) % 12 = 11 among
            // twelve, which suits the Home key pressed at the end of the list.
            const wxImage& before = fitted[(i + fitted.size() - 1) % fitted.size()];
            if (x < before.GetWidth() && y < before.GetHeight() &&
                wxColour(before.GetRed(x, y), before.GetGreen(x, y), before.GetBlue(x, y)) == here)
                continue;
            probe = Probe{view->ClientToScreen(origin + wxPoint(x, y)), here};
            break;
        }
        probes.push_back(probe);
    }
    wxRect r;
    photos->GetItemRect(0, r);
    sim.MouseMove(photos->rows()->ClientToScreen(r.GetPosition() + wxPoint(20, r.height / 2)));
    settle();
    toPainted([&] { input.click(); }, probes[0], screen);
    Figure with, without;
    const long last = long(frame->catalogue.size()) - 1;
    // Runs go in pairs, even ones prepared and odd ones not, and the first pair is a warm-up:
    // opt.runs = 5 makes 12 presses, of which 5 of each kind are recorded.
    for (int run = 0; run < 2 * (opt.runs + 1); ++run) {
        long from = photos->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
        // Keeps from + 1 a valid index into probes.
        if (from >= last) {   // back to the top, untimed
            toPainted([&] { input.key(XK_Home); }, probes[0], screen);
            from = 0;
        }
        const bool prepared = run % 2 == 0;
        // Idle time, as between two presses of a person browsing.
        yieldUntil([&] {
            wxTheApp->ProcessIdle();
            return view->prepared().size() == 2;
        });
        settle();
        // Both kinds wait through the same idle time, so they differ in this alone. It comes after
        // the waiting, as further idle time could prepare the neighbours again.
        if (!prepared)
            view->dropPrepared();
        const double ms = toPainted([&] { input.key(XK_Down); }, probes[from + 1], screen);
        if (ms < 0) {
            say("12 MP: photo %ld did not appear\n", from + 1);
            break;
        }
        if (run >= 2)
            (prepared ? with : without).runs.push_back(ms);
    }
    say("12 MP, Down to the next picture painted in %dx%d: neighbours prepared %s, "
        "fitted afresh %s\n",
        area.x, area.y, with.str().c_str(), without.str().c_str());
    frame->Destroy();
    settle();
}

// Separates the making of the visible pixels from their conversion to a bitmap, at zooms from one
// step above the fitted size to 16 times.
void Bench::zoom()
{
    const size_t cores = usableCores();
    say("== zoom: the part on a 1048x757 area of a 6000x4000 picture at each zoom, made "
        "(zoomedPart) and made into a bitmap, on 1 thread and on %zu\n", cores);
    wxImage picture(6000, 4000, false);
    unsigned char* rgb = picture.GetData();
    // Fixed seed, so each run of the program zooms into the same noise.
    std::uint32_t x = 54321;
    for (size_t i = 0; i < size_t(6000) * 4000 * 3; ++i) {
        x = x * 1664525u + 1013904223u;
        rgb[i] = static_cast<unsigned char>(x >> 24);
    }
    const wxSize area(1048, 757);
    // About 0.175 here, as the width decides: 1048 / 6000 is less than 757 / 4000.
    const double fit = fitZoom(fitSize(area, picture.GetSize()), picture.GetSize());
    for (const double z : {fit * zoomStepFactor, 0.5, 0.8, 1.0, 1.25, 4.0, 16.0}) {
        const wxSize zoomed = zoomedSize(picture.GetSize(), z);
        // The middle of the zoomed picture, as a pan over it shows.
        const wxPoint origin((area.x - zoomed.x) / 2, (area.y - zoomed.y) / 2);
        const wxRect part = visiblePart(area, zoomed, clampOrigin(area, zoomed, origin, 1));
        for (const size_t n : {size_t(1), cores}) {
            Figure made, drawn;
            for (int run = 0; run < opt.runs; ++run) {
                const Clock::time_point t0 = Clock::now();
                // Makes the visible part alone; the whole picture at zoom 16 would be 96000x64000.
                const wxImage pixels = zoomedPart(picture, zoomed, part, n);
                made.runs.push_back(msSince(t0));
                const Clock::time_point t1 = Clock::now();
                const wxBitmap bitmap(pixels);
                drawn.runs.push_back(msSince(t1));
            }
            say("  %5.1f %%, %2zu thread%s: part %dx%d %s, bitmap %s\n", z * 100, n,
                n == 1 ? " " : "s", part.width, part.height, made.str().c_str(),
                drawn.str().c_str());
        }
    }
    say("\n");
}

// Imitates a held Down key: a thread presses it ten times while the frame works, and the time
// counts from the last press to the last photo on the screen.
void Bench::keyRepeat(size_t threads)
{
    setenv("PHOTOVIEWER_THREADS", std::to_string(threads).c_str(), 1);
    wxSetWorkingDirectory(in("jpeg24-20"));
    auto* frame = new MyFrame(kTitle, wxPoint(0, 0), wxSize(1200, 900));
    // Removed as soon as the frame is built, so the setting does not reach what is started later.
    unsetenv("PHOTOVIEWER_THREADS");
    auto* photos = dynamic_cast<PhotoList*>(frame->FindWindow(ID_PHOTO_LIST));
    imageShow* view = frame->photoPanel->view;
    frame->Show(true);
    const size_t presses = 10;
    // Ten presses from photo 0 end on photo 10, so at least 11 photos are needed.
    if (!photos || frame->catalogue.size() <= presses ||
        !yieldUntil([&] { return view->IsShownOnScreen(); })) {
        say("key repeat: the frame did not show\n");
        frame->Destroy();
        return;
    }
    settle();
    ScreenPixel screen;
    wxUIActionSimulator sim;
    XInput input;
    const wxSize area = view->GetClientSize();
    const double scale = view->GetContentScaleFactor();
    std::vector<wxImage> fitted;
    for (size_t i = 0; i <= presses; ++i)
        fitted.push_back(fitBitmap(frame->catalogue[i]->image, area, scale).bitmap.ConvertToImage());
    // A point of the last photo where no photo before it has its colour.
    const wxSize f = fitSize(area, frame->catalogue[presses]->image.GetSize());
    const wxPoint origin((area.x - f.x) / 2, (area.y - f.y) / 2);
    Probe last{wxPoint(), wxColour()};
    const wxImage& im = fitted[presses];
    // Walks the photo as in switching, but over up to 4000 points and stopping at the first that
    // will do, since the condition is harder to meet.
    for (int step = 0; step < 4000 && !last.colour.IsOk(); ++step) {
        const int x = (f.x / 2 + step * 7) % f.x, y = (f.y / 2 + step * 3) % f.y;
        const wxColour here(im.GetRed(x, y), im.GetGreen(x, y), im.GetBlue(x, y));
        bool unique = true;
        // The photos before the last may each appear on the way, so one of them having this colour
        // here would stop the clock too early. A point outside an earlier photo's pixels counts as
        // different.
        for (size_t i = 0; i < presses && unique; ++i) {
            const wxImage& b = fitted[i];
            unique = x >= b.GetWidth() || y >= b.GetHeight() ||
                     wxColour(b.GetRed(x, y), b.GetGreen(x, y), b.GetBlue(x, y)) != here;
        }
        if (unique)
            last = Probe{view->ClientToScreen(origin + wxPoint(x, y)), here};
    }
    if (!last.colour.IsOk()) {
        say("key repeat: no point tells the last photo from the others\n");
        frame->Destroy();
        return;
    }
    wxRect r;
    photos->GetItemRect(0, r);
    sim.MouseMove(photos->rows()->ClientToScreen(r.GetPosition() + wxPoint(20, r.height / 2)));
    settle();
    Figure after;
    for (int run = 0; run < opt.runs; ++run) {
        // After an earlier run the list stands at photo 10. Home brings the first row back under
        // the resting pointer, and the click then selects it and gives the list the focus.
        input.key(XK_Home);
        input.click();
        // Idle time, the neighbours prepared, as before a key is held down.
        yieldUntil([&] {
            wxTheApp->ProcessIdle();
            return view->prepared().size() == 2;
        });
        settle();
        Clock::time_point started, lastPress;
        // Declared out here because the thread outlives the function that starts it. That function
        // has to return at once: with the pauses inside it, the frame could not handle the keys
        // between presses.
        std::thread presser;
        const double ms = toPainted(
            [&] {
                started = Clock::now();
                presser = std::thread([&] {
                    // Made in the presser thread for its own use, so that input is not shared
                    // between two threads.
                    XInput keys;
                    for (size_t k = 0; k < presses; ++k) {
                        if (k > 0)
                            std::this_thread::sleep_for(std::chrono::milliseconds(40));
                        lastPress = Clock::now();
                        keys.key(XK_Down);
                    }
                });
            },
            last, screen);
        // Comes before the check for failure, as destroying a thread that was not joined ends the
        // program. It also makes the last value of lastPress readable here.
        presser.join();
        if (ms < 0) {
            say("key repeat: the last photo did not appear\n");
            break;
        }
        // The time counts from the first press, so the span up to the last one is taken off:
        // painted at 430 ms with the last press at 362 ms gives 68 ms.
        after.runs.push_back(ms - std::chrono::duration<double, std::milli>(lastPress - started).count());
    }
    say("key repeat, %zu thread%s, 10 Down 40 ms apart, 24 MP in %dx%d: last picture %s after "
        "the last press (goal <= 100 ms)\n",
        threads, threads == 1 ? "" : "s", area.x, area.y, after.str().c_str());
    frame->Destroy();
    settle();
}

// Starts this program again as a child under a virtual X server for each screen size, because the
// size is fixed when the server starts, and passes on what the child prints.
void Bench::fullScreen()
{
    say("== fullscreen: the next photo in the full-screen window, from the call to its "
        "pixels on the screen; prepared while idle, and fitted afresh ==\n");
    for (const char* size : {"1920x1080", "3840x2160"}) {
        // The inner quotes keep the screen description and the program's path each in one piece
        // through the shell.
        const std::string cmd = std::string("xvfb-run -a -s '-screen 0 ") + size +
                                "x24 -noreset' '" + selfPath() + "' --fullscreen-child " +
                                std::to_string(opt.runs) + " 2>/dev/null";
        FILE* p = popen(cmd.c_str(), "r");
        if (!p)
            continue;
        char line[512];
        // A line over 511 characters arrives in pieces and is passed on whole. It goes through a
        // format of its own, so a percent sign in it is printed as it stands.
        while (std::fgets(line, sizeof line, p))
            say("%s", line);
        // Waits for the child to end, so the two screen sizes do not run at the same time and slow
        // each other down.
        pclose(p);
    }
    say("\n");
}
