// The status signs: a file of the sign's name in the images folder wins, any
// other file content leaves the program's own drawing.

#include "widgets/gui/StatusPictures.h"

#include "support/TempFolder.h"
#include "support/gui/GuiTest.h"
#include "support/gui/Screenshot.h"

#include <wx/image.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

using StatusPicturesTest = GuiTest;

// Puts one kind of content at a time into a fresh temporary folder, under the file name the sign
// asks for, and loads the sign from there. The picture that comes back and the flag telling
// whether it came from the file are both checked. Only a complete PNG may win; with no file, half
// a file, an empty one or a folder the result must equal StatusPictures::Draw for the same sign.
// Both signs go through the same five cases.
TEST_F(StatusPicturesTest, AReadableFileOfTheSignsNameWinsOverTheDrawing)
{
    enum class Content { None, Picture, Damaged, Empty, Folder };
    struct Case {
        const char* what;
        Content content;
        bool fromFile;
    } cases[] = {{"no file", Content::None, false},
                 {"a picture", Content::Picture, true},
                 {"a damaged picture", Content::Damaged, false},
                 {"an empty file", Content::Empty, false},
                 {"a folder of the name", Content::Folder, false}};
    for (const StatusPicture sign : {StatusPicture::EmergencyStop, StatusPicture::Attention}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + " for " + StatusPictureFileName(sign));
            TempFolder folder;
            ASSERT_TRUE(folder.Create("status-pictures-"));
            const std::string path = folder.Path() + "/" + StatusPictureFileName(sign);
            // This image is both saved and used as the expected result. That works because PNG is
            // lossless, so the pixels read back must be equal.
            wxImage picture(20, 10);
            picture.SetRGB(wxRect(0, 0, 20, 10), 0, 0, 255);
            switch (c.content) {
            case Content::None:
                break;
            case Content::Picture:
                ASSERT_TRUE(picture.SaveFile(wxString::FromUTF8(path), wxBITMAP_TYPE_PNG));
                break;
            case Content::Damaged: {
                ASSERT_TRUE(picture.SaveFile(wxString::FromUTF8(path), wxBITMAP_TYPE_PNG));
                std::ifstream in(path, std::ios::binary);
                std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
                // The reader is closed before the same path is opened again with trunc, which
                // empties the file. Half of the bytes then go back, so the file starts like a PNG
                // and breaks off.
                in.close();
                std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes.substr(0, bytes.size() / 2);
                break;
            }
            case Content::Empty:
                // The temporary stream creates the file and closes it at once, leaving zero bytes.
                std::ofstream{path};
                break;
            case Content::Folder:
                ASSERT_TRUE(std::filesystem::create_directory(path));
                break;
            }
            // Starts as the opposite of the expected value, so the check below passes only if
            // FromFolder writes the flag itself.
            bool fromFile = !c.fromFile;
            const wxImage shown = StatusPictures::FromFolder(folder.Path() + "/", sign, &fromFile).ConvertToImage();
            EXPECT_EQ(fromFile, c.fromFile);
            EXPECT_TRUE(SameImage(shown, c.fromFile ? picture : StatusPictures::Draw(sign).ConvertToImage()));
        }
    }
}

} // namespace
