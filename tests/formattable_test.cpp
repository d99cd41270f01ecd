// The format table is what the program reads: the handlers registered, and
// what each entry says of its handler.

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <vector>

#include <wx/image.h>

#include "picture/formattable.h"
#include "picture/handlers.h"
#include "picture/size/sized.h"

namespace {

// The first handler that claims a file decides: the table's order is the
// program's, and nothing else is registered (the framework's IFF reader
// among them). A second handler of one type would be left out.
TEST(FormatTable, TheRegisteredHandlersAreTheTablesInItsOrder)
{
    registerImageHandlers();
    std::vector<wxBitmapType> registered, table;
    for (wxList::compatibility_iterator node = wxImage::GetHandlers().GetFirst(); node;
         node = node->GetNext())
        registered.push_back(static_cast<wxImageHandler*>(node->GetData())->GetType());
    for (const PictureFormat& format : pictureFormats())
        table.push_back(format.type);
    EXPECT_EQ(registered, table);
    // Registered afresh, not twice.
    registerImageHandlers();
    EXPECT_EQ(wxImage::GetHandlers().GetCount(), table.size());
}

// Each entry's type is its handler's and no other entry's, within what a
// wxBitmapType can hold; each picture is sized by its handler's own header
// pass or its library's.
TEST(FormatTable, EachEntryIsItsHandlers)
{
    std::set<int> types;
    for (const PictureFormat& format : pictureFormats()) {
        const int type = int(format.type);
        EXPECT_TRUE(types.insert(type).second) << format.name << ": its type is another's";
        EXPECT_TRUE(type > int(wxBITMAP_TYPE_INVALID) && type != int(wxBITMAP_TYPE_ANY) && type <= 63)
            << format.name << ": type " << type;
        const std::unique_ptr<wxImageHandler> handler(format.handler());
        ASSERT_NE(handler, nullptr) << format.name;
        EXPECT_EQ(handler->GetType(), format.type) << format.name;
        const bool sizesItself = dynamic_cast<SizedImageHandler*>(handler.get()) != nullptr;
        EXPECT_TRUE(sizesItself || format.libraryNeed != nullptr)
            << format.name << ": sized by neither its handler nor a library";
        EXPECT_EQ(formatOfType(format.type), &format) << format.name;
    }
    EXPECT_EQ(formatOfType(wxBITMAP_TYPE_IFF), nullptr);
}

}
