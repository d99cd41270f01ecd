/*
 * Gives each test its own image view in a shown frame, which owns the panel and the view and is
 * destroyed after the test.
 */
#ifndef PHOTOVIEWER_TESTS_VIEWFIXTURE_H
#define PHOTOVIEWER_TESTS_VIEWFIXTURE_H

#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/panel.h>

#include "imageshow.h"
#include "testutil.h"

// An image view in its creation size, alone on a panel, on screen.
class OnScreenView : public testing::Test
{
protected:
    void SetUp() override
    {
        frame = new wxFrame(nullptr, wxID_ANY, "vue", wxPoint(50, 50), wxSize(700, 600));
        auto* panel = new wxPanel(frame);
        view = new imageShow(panel, wxID_ANY);
        frame->Show(true);
        ASSERT_TRUE(yieldUntil([this] { return view->IsShownOnScreen(); }));
        settle();
    }

    // Also runs when an assertion in SetUp fails; frame is set before that assertion.
    void TearDown() override { frame->Destroy(); }

    wxFrame* frame = nullptr;
    imageShow* view = nullptr;
};

#endif
