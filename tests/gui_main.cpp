// Runs the tests inside the framework's event loop, under a real X server.

#include <cstdlib>

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/log.h>

#include "load/loadpicture.h"
#include "load/photorecord.h"
#include "picture/handlers.h"

namespace {

void failOnAssert(const wxString& file, int line, const wxString& func, const wxString& cond,
                  const wxString& msg)
{
    ADD_FAILURE() << "framework assertion: " << cond << " " << msg << " in " << func << " at "
                  << file << ":" << line;
}

class TestApp : public wxApp
{
public:
    bool OnInit() override
    {
        // Frames come and go in the tests; the loop ends only when they are done.
        SetExitOnFrameDelete(false);
        wxLog::SetActiveTarget(new wxLogStderr);
        wxLog::SetLogLevel(wxLOG_Info);
        registerImageHandlers();
        CallAfter([this] {
            result = RUN_ALL_TESTS();
            ExitMainLoop();
        });
        return true;
    }

    int OnRun() override
    {
        wxApp::OnRun();
        return result;
    }

private:
    int result = 1;
};

}

wxIMPLEMENT_APP_NO_MAIN(TestApp);

int main(int argc, char** argv)
{
    // The tests decode on as many threads as the program does by default
    // (every core), unless a test or the run sets PHOTOVIEWER_THREADS.
    testing::InitGoogleTest(&argc, argv);
    if (testing::GTEST_FLAG(list_tests))   // listing needs no display
        return RUN_ALL_TESTS();
    wxSetAssertHandler(failOnAssert);
    return wxEntry(argc, argv);
}
