/*
 * Runs catalogue loading at two levels. The lower one writes a photos.xml into a TempDir, calls
 * readCatalogue on it and compares the Catalogue it fills and the messages logged meanwhile. The
 * upper one builds a whole MyFrame, whose constructor does the load, and checks the message box,
 * the frame's records and the order in which box, progress window, frame and log appear. Files are
 * named by relative path, so the TempDir has to exist before anything is written or read, and the
 * log and dialog recorders have to be in place before the load starts. Process-wide settings such
 * as the active log target, the progress delay and the active event loop are put back by the test
 * that changes them.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <limits>
#include <set>

#include <iconv.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <wx/filefn.h>
#include <wx/weakref.h>

#include "catalogue/reader.h"
#include "main.h"
#include "testutil.h"

namespace {

// What one record should hold, in the order the table rows list it. The texts are wide literals so
// that accents reach wxString without passing through a narrow encoding. `img` is not compared
// with a member of the record: it is looked for in the error logged when the picture fails to
// load.
struct Texts
{
    const wchar_t* nom;
    const wchar_t* img;
    const wchar_t* lieu;
    const wchar_t* date;
    const wchar_t* theme;
};

// One row of the table below. `document` is a std::string of raw bytes, since some rows are not
// UTF-8, and `expected` has one entry per record in document order; an empty list means a load
// that succeeds with no record.
struct LoadCase
{
    const char* what;
    std::string document;   // bytes of photos.xml
    std::vector<Texts> expected;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// LoadCase. Failures then show the row's title instead of a dump of its bytes.
void PrintTo(const LoadCase& c, std::ostream* os)
{
    *os << c.what;
}

// The declaration says UTF-8, so `body` has to be UTF-8 too. Rows that need another encoding,
// another root or attributes on the root spell out their whole document instead.
std::string wrap(const std::string& body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<photos>\n" + body + "\n</photos>\n";
}

class LoadDocument : public testing::TestWithParam<LoadCase>
{
};

// Loads each row's document directly, without a frame. The size is asserted, not just expected,
// because the loop indexes `expected` by the record's position.
TEST_P(LoadDocument, GivesTheseRecords)
{
    const LoadCase& c = GetParam();
    TempDir dir;
    dir.write("photos.xml", c.document);
    LogCapture log;   // the pictures named here do not exist
    Catalogue catalogue;
    ASSERT_TRUE(readCatalogue("photos.xml", catalogue));
    ASSERT_EQ(catalogue.size(), c.expected.size());
    for (size_t i = 0; i < catalogue.size(); ++i) {
        const Photo& p = *catalogue[i];
        const Texts& e = c.expected[i];
        // Ids are positions in the catalogue, from 0 without gaps, so an ignored element must not
        // use one up.
        EXPECT_EQ(p.id, int(i));
        EXPECT_EQ(p.nom, wxString(e.nom)) << "record " << i;
        EXPECT_EQ(p.getLabel(), wxString(e.nom)) << "record " << i;
        EXPECT_EQ(p.lieu, wxString(e.lieu)) << "record " << i;
        EXPECT_EQ(p.date, wxString(e.date)) << "record " << i;
        EXPECT_EQ(p.theme, wxString(e.theme)) << "record " << i;
        // The message quotes the file name the record ended up with, which shows whether `img` was
        // read or carried over. Two records sharing a name are both satisfied by a single message;
        // that the picture is decoded again is tested separately below.
        EXPECT_TRUE(log.has(wxLOG_Error,
                            wxString("Can't load image from file '") + e.img +
                                "': file does not exist."))
            << "record " << i << "\n" << log.dump();
    }
}

// Two rules explain most of the expected values. A field that is absent keeps the value of the
// photo before: "trois" still has the lieu "Nice" given by "un", while the date stays empty until
// "hier" appears. Within a field, the first run of text is what counts: `a<?pi z?>b` gives "a",
// `vue<b>gras</b>` gives "vue", and a comment standing first is passed over. White space alone
// gives an empty text, unless it comes in a CDATA section, where the three blanks are kept.
INSTANTIATE_TEST_SUITE_P(
    Table, LoadDocument,
    testing::Values(
        LoadCase{"all five fields",
                 wrap("<photo><nom>Plage</nom><img>a.png</img><lieu>Nice</lieu>"
                      "<date>1er mai</date><theme>Mer</theme></photo>"),
                 {{L"Plage", L"a.png", L"Nice", L"1er mai", L"Mer"}}},
        LoadCase{"fields in any order, missing ones carried over from the photo before",
                 wrap("<photo><theme>T</theme><lieu>Nice</lieu><nom>un</nom><img>1.png</img></photo>"
                      "<photo><nom>deux</nom></photo>"
                      "<photo><date>hier</date><nom>trois</nom><img>3.png</img></photo>"),
                 {{L"un", L"1.png", L"Nice", L"", L"T"},
                  {L"deux", L"1.png", L"Nice", L"", L"T"},
                  {L"trois", L"3.png", L"Nice", L"hier", L"T"}}},
        LoadCase{"a repeated field keeps its last value; an empty one still replaces",
                 wrap("<photo><nom>premier</nom><nom>second</nom><lieu>L</lieu></photo>"
                      "<photo><lieu/><nom>x</nom></photo>"),
                 {{L"second", L"", L"L", L"", L""}, {L"x", L"", L"", L"", L""}}},
        LoadCase{"a photo with no field at all repeats the previous one",
                 wrap("<photo><nom>a</nom><img>a.png</img></photo><photo/>"),
                 {{L"a", L"a.png", L"", L"", L""}, {L"a", L"a.png", L"", L"", L""}}},
        LoadCase{"white space",
                 wrap("<photo><nom>  deux espaces  </nom><lieu>a  b</lieu></photo>"
                      "<photo><nom> \t\r\n </nom><lieu><![CDATA[   ]]></lieu></photo>"),
                 {{L"  deux espaces  ", L"", L"a  b", L"", L""},
                  {L"", L"", L"   ", L"", L""}}},
        LoadCase{"a text over several lines arrives whole",
                 wrap("<photo><nom>un\ndeux &amp; trois\r\nquatre\n</nom>"
                      "<lieu>\n   Nice</lieu></photo>"),
                 {{L"un\ndeux & trois\nquatre\n", L"", L"   Nice", L"", L""}}},
        LoadCase{"processing instructions are not elements",
                 wrap("<?photo x?><photo><?nom y?><nom>a<?pi z?>b</nom></photo>"),
                 {{L"a", L"", L"", L"", L""}}},
        LoadCase{"a comment ends the text before it",
                 wrap("<photo><nom>avant<!-- note -->après</nom>"
                      "<lieu><!-- note -->ensuite</lieu></photo>"),
                 {{L"avant", L"", L"ensuite", L"", L""}}},
        LoadCase{"predefined entities and character references",
                 wrap("<photo><nom>Pierre &amp; Marie</nom><lieu>&lt;&gt;&quot;&apos;</lieu>"
                      "<date>&#233;t&#xE9; &#x1F600;</date></photo>"),
                 {{L"Pierre & Marie", L"", L"<>\"'", L"\u00e9t\u00e9 \U0001F600", L""}}},
        LoadCase{"other nodes between photos take no order number",
                 wrap("<autre><nom>non</nom></autre><!-- c --><?pi données?>du texte"
                      "<photo><nom>0</nom></photo><![CDATA[x]]><photo><nom>1</nom></photo>"),
                 {{L"0", L"", L"", L"", L""}, {L"1", L"", L"", L"", L""}}},
        LoadCase{"nested, prefixed and differently cased elements are ignored",
                 wrap("<groupe><photo><nom>imbriquée</nom></photo></groupe>"
                      "<p:photo xmlns:p=\"urn:x\"><nom>préfixe</nom></p:photo>"
                      "<Photo><nom>casse</nom></Photo>"
                      "<photo><info><nom>cachée</nom></info><p:nom xmlns:p=\"urn:x\">p</p:nom>"
                      "<Nom>N</Nom><nom>vue<b>gras</b></nom></photo>"),
                 {{L"vue", L"", L"", L"", L""}}},
        LoadCase{"attributes are ignored",
                 "<photos version=\"2\"><photo nom=\"attribut\" img=\"x.png\">"
                 "<nom lang=\"fr\">texte</nom></photo></photos>",
                 {{L"texte", L"", L"", L"", L""}}},
        LoadCase{"an ISO-8859-1 document",
                 "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<photos><photo>"
                 "<nom>\xC9t\xE9 \xE0 S\xE8te</nom><img>\xE9t\xE9.png</img></photo></photos>",
                 {{L"\u00c9t\u00e9 \u00e0 S\u00e8te", L"\u00e9t\u00e9.png", L"", L"", L""}}},
        LoadCase{"a document without a declaration is UTF-8",
                 "<photos><photo><nom>\xC3\x89t\xC3\xA9</nom></photo></photos>",
                 {{L"\u00c9t\u00e9", L"", L"", L"", L""}}},
        LoadCase{"two photos with the same label stay two records",
                 wrap("<photo><nom>même</nom></photo><photo><nom>même</nom></photo>"),
                 {{L"même", L"", L"", L"", L""}, {L"même", L"", L"", L"", L""}}},
        LoadCase{"an empty catalogue", wrap(""), {}},
        LoadCase{"a root that differs only in case", "<Photos><photo><nom>x</nom></photo></Photos>",
                 {}},
        LoadCase{"another root", "<albums><photo><nom>x</nom></photo></albums>", {}}));

// Carrying over `img` has to give the second photo a usable picture of its own, not just the name.
TEST(Load, APhotoWithoutImgDecodesThePreviousPictureAgain)
{
    TempDir dir;
    writePicture("vert.png", 20, 10, *wxGREEN);
    dir.write("photos.xml", wrap("<photo><nom>a</nom><img>vert.png</img></photo>"
                                 "<photo><nom>b</nom></photo>"));
    Catalogue catalogue;
    ASSERT_TRUE(readCatalogue("photos.xml", catalogue));
    ASSERT_EQ(catalogue.size(), 2u);
    for (const auto& p : catalogue) {
        // Asserted first, as the size of an invalid wxImage means nothing.
        ASSERT_TRUE(p->image.IsOk()) << p->nom;
        EXPECT_EQ(p->image.GetSize(), wxSize(20, 10));
    }
    // Copies of a wxImage share one reference-counted buffer, so different addresses show that the
    // file was decoded twice rather than the first image being copied.
    EXPECT_NE(catalogue[0]->image.GetData(), catalogue[1]->image.GetData());
}

// Builds the main frame in a directory holding `document` (none when null)
// and reports what the user would have been told.
struct Startup
{
    // A pointer, so that "no file" (null) differs from "an empty file" (pointer to an empty
    // string). `Startup(nullptr)` chooses this overload because null to pointer is a standard
    // conversion, while std::function would need a user-defined one.
    explicit Startup(const std::string* document)
    {
        if (document)
            dir.write("photos.xml", *document);
        frame = new MyFrame("Visualisation de photos", wxPoint(50, 50), wxSize(450, 340));
    }
    // `make` puts what stands for the catalogue in the test's folder.
    explicit Startup(const std::function<void()>& make)
    {
        // Runs after the members are built, so what it creates lands in the test's folder, and
        // before the frame, whose constructor reads the catalogue.
        make();
        frame = new MyFrame("Visualisation de photos", wxPoint(50, 50), wxSize(450, 340));
    }
    // Top-level windows are destroyed through Destroy(), which puts the deletion off until pending
    // events are dealt with; `delete` could leave such events pointing at a dead frame.
    ~Startup() { frame->Destroy(); }
    // A copy would call Destroy() on the same frame a second time.
    Startup(const Startup&) = delete;
    Startup& operator=(const Startup&) = delete;

    // The order of these members matters: folder, log capture and dialog recorder are all in place
    // before the constructor's body builds the frame, so nothing the load reports is missed.
    TempDir dir;
    LogCapture log;
    DialogRecorder dialogs;
    MyFrame* frame;
};

// The common outcome of a failed load: exactly one box, without a parent window, and no record
// kept in the frame. The ASSERT protects the access to `shown[0]`, but leaves just this helper;
// the calling test goes on to its own log checks.
void expectMalformedBox(const Startup& s)
{
    ASSERT_EQ(s.dialogs.shown.size(), 1u);
    const DialogRecorder::Shown& box = s.dialogs.shown[0];
    EXPECT_EQ(box.message, wxString(L"Fichier mal formé"));
    EXPECT_EQ(box.caption, "Message");
    EXPECT_EQ(box.style, wxOK | wxCENTRE | wxICON_INFORMATION);
    EXPECT_EQ(box.parent, nullptr);
    EXPECT_TRUE(s.frame->catalogue.empty());
}

TEST(LoadFailure, MissingFile)
{
    const Startup s(nullptr);
    expectMalformedBox(s);
    EXPECT_TRUE(
        s.log.has(wxLOG_Error, "can't open file 'photos.xml' (error 2: No such file or directory)"))
        << s.log.dump();
}

// Unlike a missing file, an empty one can be opened, so the failure comes from the parser, which
// finds no root element, and the log has to say so.
TEST(LoadFailure, EmptyFile)
{
    const std::string empty;
    const Startup s(&empty);
    expectMalformedBox(s);
    EXPECT_TRUE(s.log.has(wxLOG_Error, "XML parsing error: 'no element found' at line 1"))
        << s.log.dump();
}

// A catalogue that is not a regular file is refused before it is opened
// for reading: a FIFO would wait for a writer before any window shows, a
// device such as /dev/zero would be read until memory ran out.
TEST(LoadFailure, ACatalogueThatIsNotARegularFileGetsTheBoxAtOnce)
{
    // `make` creates the object under the catalogue's name and `kind` is the word expected in the
    // message. The links are described by what they point to, "device", so the check has to follow
    // them. An ASSERT failing inside one of these lambdas ends the lambda alone; the frame is
    // built all the same.
    const struct
    {
        const char* what;
        std::function<void()> make;
        const char* kind;
    } cases[] = {
        {"FIFO", [] { ASSERT_EQ(mkfifo("photos.xml", 0600), 0); }, "FIFO"},
        {"link to /dev/zero", [] { ASSERT_EQ(symlink("/dev/zero", "photos.xml"), 0); }, "device"},
        {"link to /dev/null", [] { ASSERT_EQ(symlink("/dev/null", "photos.xml"), 0); }, "device"},
        {"socket",
         [] {
             const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
             ASSERT_GE(fd, 0);
             sockaddr_un address = {};
             address.sun_family = AF_UNIX;
             // The relative name keeps the path within the small fixed size of `sun_path`, which a
             // full path to a temporary folder might exceed.
             std::strcpy(address.sun_path, "photos.xml");
             // Binding is what creates the socket file; no one needs to listen on it.
             ASSERT_EQ(bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
             close(fd);   // the socket file stays
         },
         "socket"},
        {"folder", [] { ASSERT_TRUE(wxMkdir("photos.xml")); }, "directory"},
    };
    for (const auto& c : cases) {
        const Startup s(c.make);
        expectMalformedBox(s);
        EXPECT_TRUE(s.log.has(wxLOG_Error,
                              wxString::Format("The catalogue 'photos.xml' is not a regular file "
                                               "but a %s: it is not read.",
                                               c.kind)))
            << c.what << "\n" << s.log.dump();
    }
}

// The document is read only when the memory check admits what reading and
// parsing it take, as a picture is decoded only then.
TEST(LoadFailure, ACatalogueTooLargeForTheMemoryLeftIsNotRead)
{
    // The padding makes the document a little over 1 MiB, so by the figures of the CatalogueNeed
    // test its need is a little over 6 MiB.
    std::string document = wrap("<photo><nom>a</nom><img>a.png</img></photo>");
    document += std::string(size_t{1} << 20, ' ');   // white space after the root: well-formed
    for (const bool fits : {true, false}) {
        // The two rounds sit on both sides of the limit: one byte less than the need must be
        // refused, while the need plus 8 MiB must let the catalogue and its small picture through.
        const uint64_t need = catalogueNeed(document.size());
        // The picture's own need counted too, so that it is decoded.
        const BudgetFeed feed(roomOf(fits ? need + (uint64_t{8} << 20) : need - 1));
        // The feed above has to exist before this frame, as the load happens in the frame's
        // constructor. The files are written here because the test's folder belongs to Startup.
        // The stream is a temporary, closed and flushed at the end of its statement, so the loader
        // finds the full length.
        const Startup s([&document] {
            std::ofstream("photos.xml", std::ios::binary) << document;   // in the test's folder
            writePicture("a.png", 4, 3, *wxRED);
        });
        if (fits) {
            // An admitted load is entirely quiet: no box and no message, not even about the
            // picture.
            EXPECT_TRUE(s.dialogs.shown.empty());
            EXPECT_EQ(s.frame->catalogue.size(), 1u);
            EXPECT_TRUE(s.log.entries.empty()) << s.log.dump();
        } else {
            expectMalformedBox(s);
            EXPECT_TRUE(s.log.has(wxLOG_Error,
                                  wxString::Format("The catalogue 'photos.xml' (%zu bytes) is too "
                                                   "large for the memory left: it is not read.",
                                                   document.size())))
                << s.log.dump();
        }
    }
}

// The need is five times the size plus a fixed 1 MiB: 1000 bytes give 5000 + 1048576, and an empty
// document still costs the fixed part.
TEST(CatalogueNeed, CountsTheBytesTheirTextsAndTheParserAndSaturates)
{
    EXPECT_EQ(catalogueNeed(0), uint64_t{1} << 20);
    EXPECT_EQ(catalogueNeed(1000), 5000 + (uint64_t{1} << 20));
    // Five times a quarter of the range no longer fits in 64 bits. Wrapped around, it would come
    // out near 2^62, less than the true need; the largest value is expected instead.
    EXPECT_EQ(catalogueNeed(std::numeric_limits<uint64_t>::max() / 4),
              std::numeric_limits<uint64_t>::max());
}

// The first three documents hold a complete photo before the error, so the empty catalogue checked
// by expectMalformedBox shows that records already read are dropped as well. In the last one, 0xE9
// announces a longer UTF-8 sequence but is followed by `<`.
TEST(LoadFailure, MalformedDocumentsLeaveNothingBehind)
{
    const std::string documents[] = {
        wrap("<photo><nom>a</nom></photo><photo><lieu>&eacute;</lieu></photo>"),   // unknown entity
        wrap("<photo><nom>a</nom></photo><photo><nom>b</nom>"),                     // unclosed
        "<photos><photo><nom>a</nom></photo></photos><photos/>",                     // two roots
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><photos><photo><nom>\xE9</nom></photo></photos>",
    };
    for (const std::string& document : documents) {
        const Startup s(&document);
        expectMalformedBox(s);
        // The wording differs from one error to the next, so just the common start of the message
        // is looked for, in any entry.
        bool parseError = false;
        for (const LogCapture::Entry& e : s.log.entries)
            parseError |= e.level == wxLOG_Error && e.text.StartsWith("XML parsing error: '");
        EXPECT_TRUE(parseError) << document << "\n" << s.log.dump();
    }
}

// A well-formed document with another root counts as a successful load of nothing. Its x.png does
// not exist, so the empty log also shows that no picture under that root was tried.
TEST(LoadFailure, AWrongRootIsSilent)
{
    const std::string document = "<Photos><photo><nom>x</nom><img>x.png</img></photo></Photos>";
    const Startup s(&document);
    EXPECT_TRUE(s.dialogs.shown.empty());
    EXPECT_TRUE(s.frame->catalogue.empty());
    EXPECT_TRUE(s.log.entries.empty()) << s.log.dump();
}

// What the user sees of a failed load comes in this order: the box, then
// the frame, then the framework's log window with its reports.
class RecordingLog : public wxLog
{
public:
    // Keeps a reference: the vector must outlive this log target.
    explicit RecordingLog(std::vector<std::string>& events) : events(events) {}
    void Flush() override
    {
        // Flushes come repeatedly from idle time, mostly with nothing to report. Noting just those
        // that follow a warning or an error keeps them from flooding the list of events.
        if (pending) {
            events.push_back("log");
            pending = false;
        }
        wxLog::Flush();
    }

protected:
    void DoLogRecord(wxLogLevel level, const wxString&, const wxLogRecordInfo&) override
    {
        // In wxLog a lower level is more severe, so this takes in errors and warnings but not
        // plain messages. The base class is not called, so nothing is printed or shown.
        pending |= level <= wxLOG_Warning;
    }

private:
    std::vector<std::string>& events;
    bool pending = false;
};

// The folder holds no photos.xml, so the load fails and produces both a box and an error to
// report.
TEST(LoadFailure, TheBoxComesBeforeTheFrameAndTheLog)
{
    TempDir dir;
    std::vector<std::string> events;
    auto* log = new RecordingLog(events);
    // Returns the former target without deleting it; the test has to put it back itself.
    wxLog* previous = wxLog::SetActiveTarget(log);
    DialogRecorder dialogs;
    // If the error were already waiting in the active log when the box shows, this flush would
    // note "log" straight after "box" and the order below would not hold.
    dialogs.onShow = [&](const DialogRecorder::Shown&) {
        events.push_back("box");
        // A real box runs an event loop whose idle time flushes the log.
        wxLog::FlushActive();
    };

    auto* frame = new MyFrame("Visualisation de photos", wxPoint(50, 50), wxSize(450, 340));
    frame->Show(true);
    events.push_back("frame");
    // The "log" event needs an idle flush, so events are processed until the third one arrives.
    EXPECT_TRUE(yieldUntil([&] { return events.size() == 3; }));
    EXPECT_EQ(events, (std::vector<std::string>{"box", "frame", "log"}));

    frame->Destroy();
    // The former target goes back before the delete, or wxLog would keep a dangling pointer to
    // this one.
    wxLog::SetActiveTarget(previous);
    delete log;
}

}

namespace {

// Puts one good photo before a chain of nested elements. nested(2, true) gives
// `<photos><photo>…</photo><a><a></a></a></photos>`; with `closed` false, the chain and the root
// both stay open.
std::string nested(int levels, bool closed)
{
    std::string open, close;
    for (int i = 0; i < levels; ++i) {
        open += "<a>";
        close += "</a>";
    }
    return "<photos><photo><nom>n</nom></photo>" + open + (closed ? close + "</photos>" : "");
}

// Tries the last accepted depth, the first refused one and a million levels, where code that
// recursed once per level could exhaust the stack.
TEST(HostileCatalogue, DeepNestingIsRefusedAsUnreadable)
{
    // Counting the root, one level of <a> less than the limit still loads.
    for (const int levels : {maxCatalogueDepth - 1, maxCatalogueDepth, 1000000}) {
        for (const bool closed : {true, false}) {
            TempDir dir;
            dir.write("photos.xml", nested(levels, closed));
            LogCapture log;
            Catalogue catalogue;
            const bool loaded = readCatalogue("photos.xml", catalogue);
            // The root counts as a level: with maxCatalogueDepth - 1 elements `<a>` the depth
            // equals the limit and is accepted, and one more goes over it.
            const bool tooDeep = levels + 1 > maxCatalogueDepth;
            EXPECT_EQ(loaded, closed && !tooDeep) << levels << (closed ? " closed" : " open");
            // The photo comes before the nesting, so a refused document must also drop a record
            // that was complete.
            EXPECT_EQ(catalogue.size(), loaded ? 1u : 0u);
            // Compared with `tooDeep` both ways: the depth message has to appear even when the
            // document is unclosed too, and must not appear for one that is merely unclosed.
            EXPECT_EQ(log.has(wxLOG_Error,
                              wxString::Format("The catalogue 'photos.xml' nests its elements "
                                               "more than %d levels deep.",
                                               maxCatalogueDepth)),
                      tooDeep)
                << levels << "\n" << log.dump().Left(500);
        }
    }
}

TEST(HostileCatalogue, EntitiesAreNotExpandedExponentially)
{
    // Ten to the twelfth copies of a word, were the references expanded.
    std::string dtd = "<!DOCTYPE photos [<!ENTITY e0 \"rire\">";
    // Each entity is ten references to the one before: e1 stands for 10 words, e2 for 100, and e12
    // for 10^12.
    for (int i = 1; i <= 12; ++i) {
        dtd += "<!ENTITY e" + std::to_string(i) + " \"";
        for (int k = 0; k < 10; ++k)
            dtd += "&e" + std::to_string(i - 1) + ";";
        dtd += "\">";
    }
    TempDir dir;
    dir.write("photos.xml", dtd + "]><photos><photo><nom>a&e12;b</nom></photo></photos>");
    LogCapture log;
    Catalogue catalogue;
    ASSERT_TRUE(readCatalogue("photos.xml", catalogue));
    ASSERT_EQ(catalogue.size(), 1u);
    // The reference contributes nothing, and the text on either side of it is joined into one
    // name.
    EXPECT_EQ(catalogue[0]->nom, "ab");
}

// Covers an external general entity, an external DTD and an external parameter entity. The files
// they name do exist in the test's folder, so a parser that followed the references would find the
// word.
TEST(HostileCatalogue, ExternalEntitiesAndDtdsAreNeverRead)
{
    TempDir dir;
    dir.write("secret.txt", "SECRET");
    dir.write("evil.dtd", "<!ENTITY x \"SECRET\">");
    const std::string documents[] = {
        "<!DOCTYPE photos [<!ENTITY ext SYSTEM \"secret.txt\">]>"
        "<photos><photo><nom>a&ext;b</nom></photo></photos>",
        "<!DOCTYPE photos SYSTEM \"evil.dtd\"><photos><photo><nom>a&x;b</nom></photo></photos>",
        "<!DOCTYPE photos [<!ENTITY % p SYSTEM \"evil.dtd\"> %p;]>"
        "<photos><photo><nom>a&x;b</nom></photo></photos>",
    };
    for (const std::string& document : documents) {
        dir.write("photos.xml", document);
        LogCapture log;
        Catalogue catalogue;
        // The result is deliberately left out of the check: refusing the document and loading it
        // without the entity are both acceptable, as long as the word does not reach a name.
        readCatalogue("photos.xml", catalogue);
        for (const auto& p : catalogue)
            EXPECT_FALSE(p->nom.Contains("SECRET")) << document;
    }
}

// In the first document a UTF-8 lead byte is followed by `<` instead of a continuation byte.
TEST(HostileCatalogue, UndecodableTextIsUnreadable)
{
    const std::string documents[] = {
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><photos><photo><nom>\xC3</nom></photo></photos>",
        "<?xml version=\"1.0\" encoding=\"UTF-16\"?><photos/>",   // bytes that are not UTF-16
    };
    for (const std::string& document : documents) {
        TempDir dir;
        dir.write("photos.xml", document);
        LogCapture log;
        Catalogue catalogue;
        EXPECT_FALSE(readCatalogue("photos.xml", catalogue)) << document;
    }
}

// In every single-byte encoding a catalogue may declare, a byte the
// encoding leaves unassigned makes the catalogue unreadable (its text
// cannot be what its author wrote), and every assigned byte reads as the
// system's converter reads it.
TEST(HostileCatalogue, ABytethatTheDeclaredEncodingLeavesUnassignedIsUnreadable)
{
    const char* const encodings[] = {
        "ISO-8859-2", "ISO-8859-3", "ISO-8859-4", "ISO-8859-5", "ISO-8859-6", "ISO-8859-7",
        "ISO-8859-8", "ISO-8859-9", "ISO-8859-10", "ISO-8859-11", "ISO-8859-13", "ISO-8859-14",
        "ISO-8859-15", "ISO-8859-16", "windows-1250", "windows-1251", "windows-1252",
        "windows-1253", "windows-1254", "windows-1255", "windows-1256", "windows-1257",
        "windows-1258", "KOI8-R", "KOI8-U", "IBM850"};
    // Collects the refusals across encodings for the check at the end. Without that check, a
    // converter that reported no unassigned byte would leave the inner loop empty and the test
    // would pass having refused nothing.
    std::set<std::pair<std::string, int>> refused;
    for (const char* encoding : encodings) {
        // The byte order is named so that iconv writes no byte order mark, which would upset the
        // count of output bytes; the units are then read as char32_t on a little-endian machine.
        iconv_t conv = iconv_open("UTF-32LE", encoding);
        ASSERT_NE(conv, reinterpret_cast<iconv_t>(-1)) << encoding;   // NOLINT(performance-no-int-to-ptr): iconv's failure value
        std::string assigned;
        std::wstring expected;
        std::vector<unsigned char> unassigned;
        // The lower half is left out; the markup itself is written with it.
        for (int b = 0x80; b < 0x100; ++b) {
            char in = char(b);
            char32_t out[4] = {};
            char* from = &in;
            char* to = reinterpret_cast<char*>(out);
            size_t inLeft = 1, outLeft = sizeof out;
            // Returns the converter to its initial state, so that a letter held back or an error
            // from the previous byte does not affect this one.
            iconv(conv, nullptr, nullptr, nullptr, nullptr);
            // windows-1255 and -1258 hold a letter back until they know it
            // takes no accent: the end of the text gives it.
            const bool read = iconv(conv, &from, &inLeft, &to, &outLeft) != size_t(-1) &&
                              iconv(conv, nullptr, nullptr, &to, &outLeft) != size_t(-1);
            // An assigned byte gives exactly one 4-byte character, leaving 12 of the 16 bytes of
            // `out`. Anything else, whether an error or another length, counts as unassigned.
            if (!read || outLeft != sizeof out - 4) {
                unassigned.push_back(static_cast<unsigned char>(b));
            } else if (out[0] != '<' && out[0] != '&' && out[0] >= 0x20) {
                // Both strings grow together, so position n of the name read corresponds to the
                // nth accepted byte. Characters that would act as markup or are control characters
                // below 0x20 go into neither list, since they could not stand as plain text in the
                // name.
                assigned += char(b);
                expected += wchar_t(out[0]);
            }
        }
        iconv_close(conv);
        const std::string head = std::string("<?xml version=\"1.0\" encoding=\"") + encoding +
                                 "\"?>\n<photos><photo><nom>";
        // The second photo shows that reading goes on correctly after the name full of high bytes.
        const std::string tail = "</nom><img>a.png</img></photo><photo><nom>b</nom></photo></photos>\n";
        TempDir dir;
        LogCapture log;
        {
            // The assigned bytes can share a single document, since it has to load as a whole.
            dir.write("photos.xml", head + assigned + tail);
            Catalogue catalogue;
            ASSERT_TRUE(readCatalogue("photos.xml", catalogue)) << encoding;
            ASSERT_EQ(catalogue.size(), 2u) << encoding;
            EXPECT_EQ(catalogue[0]->nom.ToStdWstring(), expected) << encoding;
        }
        for (unsigned char b : unassigned) {
            // One document per byte, so that each refusal is due to that byte alone. The letters
            // around it keep it away from the markup.
            dir.write("photos.xml", head + "t" + char(b) + "t" + tail);
            Catalogue catalogue;
            EXPECT_FALSE(readCatalogue("photos.xml", catalogue)) << encoding << " byte " << int(b);
            EXPECT_TRUE(catalogue.empty());
            refused.insert({encoding, b});
        }
    }
    // The bytes of catalogues that the framework's XML module reads as a
    // wrong character, among them.
    for (const auto& known : {std::pair<std::string, int>{"ISO-8859-8", 0xC9}, {"ISO-8859-3", 0xA5},
                              {"ISO-8859-6", 0xA1}, {"ISO-8859-7", 0xAE}, {"windows-1252", 0x81},
                              {"windows-1252", 0x8D}})
        EXPECT_EQ(refused.count(known), 1u) << known.first << " " << known.second;
}

}

#include <wx/eventfilter.h>
#include <wx/button.h>
#include <wx/evtloop.h>
#include <wx/progdlg.h>

namespace {

// Sets how long a load runs before its progress window shows, for one test.
struct ProgressDelay
{
    // The delay is shared by every LoadProgress, hence the saved value: the destructor restores it
    // even when a failed ASSERT leaves the test early.
    explicit ProgressDelay(std::chrono::milliseconds d) : saved(LoadProgress::delay)
    {
        LoadProgress::delay = d;
    }
    ~ProgressDelay() { LoadProgress::delay = saved; }
    std::chrono::milliseconds saved;
};

// Fifty steps without any work between them end well before the usual delay has passed.
TEST(LoadProgress, StaysHiddenForAShortLoad)
{
    LoadProgress progress;
    for (size_t i = 0; i < 50; ++i)
        progress.step(i, 50, "photo");
    EXPECT_EQ(progress.window(), nullptr);
}

TEST(LoadProgress, ShowsCountAndLabelOnceTheLoadHasLasted)
{
    const ProgressDelay immediately(std::chrono::milliseconds(0));
    // Declared outside the block so that it can be asked about the window after `progress` has
    // gone; a wxWeakRef becomes null when its window is destroyed.
    wxWeakRef<wxProgressDialog> window;
    {
        LoadProgress progress;
        // The index counts from 0 while the window counts from 1, so step 0 of 3 shows "1 / 3".
        progress.step(0, 3, L"Été à Nice");
        window = progress.window();
        ASSERT_TRUE(window);
        EXPECT_TRUE(window->IsShown());
        EXPECT_EQ(window->GetTitle(), wxString(L"Chargement des photos…"));
        EXPECT_EQ(window->GetMessage(), wxString(L"1 / 3\nÉté à Nice"));
        // Its one button stops the load (see the stop tests); nothing skips.
        // The generic dialog keeps its wxPD_ flags out of the window style,
        // so the buttons themselves are looked for.
        std::vector<int> buttons;
        for (wxWindow* child : window->GetChildren())
            if (dynamic_cast<wxButton*>(child))
                buttons.push_back(child->GetId());
        EXPECT_EQ(buttons, std::vector<int>{wxID_CANCEL});

        settle();   // updates come at most every 50 ms
        // A label of about a million characters has to be cut to 60 and an ellipsis, so that it
        // cannot stretch the window.
        progress.step(2, 3, wxString(1 << 20, 'x'));
        EXPECT_EQ(window->GetMessage(), "3 / 3\n" + wxString(60, 'x') + wxString(L"…"));
    }
    // Leaving the block must take the window off the screen; whether it is already destroyed is
    // the subject of a later test.
    EXPECT_TRUE(!window || !window->IsShown());
}

// Notes the first time a progress window is on screen.
class ProgressWatch : public wxEventFilter
{
public:
    explicit ProgressWatch(std::vector<std::string>& events) : events(events)
    {
        // The filter sees events for the whole application, so it has to be removed before this
        // object dies, which the destructor does.
        wxEvtHandler::AddFilter(this);
    }
    ~ProgressWatch() override { wxEvtHandler::RemoveFilter(this); }
    int FilterEvent(wxEvent& event) override
    {
        // The cast gives null for events without an object or from something other than a window;
        // those are passed over.
        auto* window = dynamic_cast<wxWindow*>(event.GetEventObject());
        if (window && !seen) {
            // Events from the dialog's children count too, since the search goes up to their
            // top-level window.
            auto* dialog = dynamic_cast<wxProgressDialog*>(wxGetTopLevelParent(window));
            if (dialog && dialog->IsShown()) {
                seen = true;
                events.push_back("progress");
            }
        }
        // Lets the event go on to its usual handlers, so that watching changes nothing.
        return Event_Skip;
    }

private:
    std::vector<std::string>& events;
    bool seen = false;
};

// While the frame is built no event loop runs: the window makes one of its
// own, and must be gone before another (the log window's modal one) runs.
TEST(LoadProgress, GoesAtOnceWhileItsOwnEventLoopIsTheActiveOne)
{
    const ProgressDelay immediately(std::chrono::milliseconds(0));
    // Kept so that the loop can be made active again before settle() processes events.
    wxEventLoopBase* const running = wxEventLoopBase::GetActive();
    wxWeakRef<wxProgressDialog> window;
    wxEventLoopBase::SetActive(nullptr);   // as before the main loop
    {
        LoadProgress progress;
        progress.step(0, 3, "a");
        window = progress.window();
    }
    // A null reference means the window was really destroyed as the block ended; one merely hidden
    // and queued for deletion would still be there.
    EXPECT_FALSE(window) << "its destruction was put off";
    // Another loop active, as when the log's window shows: nothing of the
    // progress window is left for its idle time (a framework assertion
    // would fail the test there).
    wxEventLoopBase::SetActive(running);
    settle();
}

// The absent picture does not fail the load, so no box appears, but its error gives the log
// something to show after the frame. The second and third photos inherit the same file name.
TEST(LoadProgress, ComesAndGoesBeforeTheFrameAndItsLog)
{
    const ProgressDelay immediately(std::chrono::milliseconds(0));
    TempDir dir;
    dir.write("photos.xml", wrap("<photo><nom>a</nom><img>absente.png</img></photo>"
                                 "<photo><nom>b</nom></photo><photo><nom>c</nom></photo>"));
    std::vector<std::string> events;
    auto* log = new RecordingLog(events);
    wxLog* previous = wxLog::SetActiveTarget(log);
    DialogRecorder dialogs;
    ProgressWatch watch(events);

    auto* frame = new MyFrame("Visualisation de photos", wxPoint(50, 50), wxSize(450, 340));
    // By the time the constructor returns, the progress window has to be off the screen, before
    // the frame itself is shown.
    for (wxWindow* w : wxTopLevelWindows)
        EXPECT_FALSE(dynamic_cast<wxProgressDialog*>(w) && w->IsShown());
    frame->Show(true);
    events.push_back("frame");
    // Waits for at least three events rather than exactly three, so that an unexpected extra one
    // ends the wait and shows up in the comparison.
    EXPECT_TRUE(yieldUntil([&] { return events.size() >= 3; }));
    EXPECT_EQ(events, (std::vector<std::string>{"progress", "frame", "log"}));
    EXPECT_EQ(frame->catalogue.size(), 3u);
    EXPECT_TRUE(dialogs.shown.empty());

    frame->Destroy();
    // As in the test of the box, the former target is restored before this one is deleted.
    wxLog::SetActiveTarget(previous);
    delete log;
}

}
