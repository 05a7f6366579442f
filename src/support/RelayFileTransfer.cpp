/*
 * Moves one file at a time between the operator's disk and the viewer. Both directions ask through
 * m_prompts, check the answer before any data moves, and return true only when the whole file has
 * gone through. A cancelled prompt ends either one with false and no message, while refusals and
 * errors are shown through Notify. Nothing is remembered between calls.
 */
#include "support/RelayFileTransfer.h"

#include "foundation/TextMark.h"
#include "interpreter/TextCatalog.h"

#include "foundation/GuardedFolders.h"
#include "foundation/LogMessage.h"
#include "parameters/StagedFiles.h"
#include "support/RelayConnection.h"
#include "support/RelayFilePrompts.h"

#include <filesystem>
#include <fstream>
#include <optional>
#include <system_error>

bool RelayFileTransfer::SaveReceived(const RelayProtocol::File& file)
{
    // The suggested name may be empty, since CleanFileName lets an empty last component pass.
    std::optional<std::string> path = m_prompts.ChooseSaveTarget(file.name);
    // A received file is no way into the macros or the machine's parameters:
    // the operator chooses another place.
    for (GuardedFolder folder; path && (folder = GuardedFolderOf(*path)) != GuardedFolder::None;) {
        LogMessage(LogUserActions | LogWarning, "Remote support: refused to save %s: it lies in %s", path->c_str(),
                   GuardedPlaceOf(*path).c_str());
        // The English text is only picked here; it is translated below, before the chosen path and
        // the guarded place are filled in.
        const char* refusal =
            folder == GuardedFolder::Macros
                ? TextMark("Protected folder:\n%s lies in the macro folder %s.\nNo file is saved there.")
            : folder == GuardedFolder::Parameters
                ? TextMark("Protected folder:\n%s lies in the parameter folder %s.\nNo file is saved there.")
                : TextMark("Protected folder:\n%s is used by the program or the desktop itself (%s).\nNo file is "
                           "saved there.");
        m_prompts.Notify(TextCatalog::Fill(TextCatalog::Translate(refusal), {*path, GuardedPlaceOf(*path)}));
        // The new answer meets the same check in the loop condition, so the loop ends only with an
        // unguarded path or a cancel.
        path = m_prompts.ChooseSaveTarget(file.name);
    }
    if (!path)
        return false;
    std::error_code ec;
    // A link there, even one to nothing, is something the save replaces.
    if (std::filesystem::exists(std::filesystem::symlink_status(*path, ec)) && !m_prompts.ConfirmReplace(*path))
        return false;
    // The received file takes the chosen name's place whole: a link there is
    // replaced, never written through, and a failed write leaves what was there.
    StagedFiles files;
    // Commit runs only after Stage has succeeded; a failure of either gives the same message.
    if (!files.Stage(*path, std::string(file.data.begin(), file.data.end())) || !files.Commit()) {
        m_prompts.Notify(TextCatalog::Translate("Error writing the file!"));
        return false;
    }
    m_prompts.Notify(TextCatalog::Fill(TextCatalog::Translate("File saved:\n%s"), {*path}));
    return true;
}

bool RelayFileTransfer::SendChosen(const Send& send)
{
    const std::optional<std::string> path = m_prompts.ChooseFileToSend();
    if (!path)
        return false;
    std::ifstream in(*path, std::ios::binary);
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(*path, ec);
    if (!in || ec) {
        m_prompts.Notify(TextCatalog::Translate("Error opening the file!"));
        return false;
    }
    // Checked before the buffer is allocated: 52428800 bytes still pass, 52428801 do not.
    // EncodeFile keeps the same limits.
    if (size == 0 || size > RelayProtocol::MaxFileSize) {
        m_prompts.Notify(size == 0 ? TextCatalog::Translate("The file is empty!")
                                   : TextCatalog::Translate("File too large (max 50 MB)!"));
        return false;
    }
    std::vector<uint8_t> data(static_cast<std::size_t>(size));
    // If the file shrank after file_size, the read comes up short and fails, so no zero padding is
    // sent as content.
    if (!in.read(reinterpret_cast<char*>(data.data()), static_cast<std::streamsize>(data.size()))) {
        m_prompts.Notify(TextCatalog::Translate("Error opening the file!"));
        return false;
    }
    // This text stands when send is empty or returns false without setting an error.
    std::string error = TextMark("not connected");
    if (!send || !send(std::filesystem::path(*path).filename().string(), data, error)) {
        m_prompts.Notify(
            error == RelayConnection::PackFailed
                ? TextCatalog::Translate("Compression failed!")
                : TextCatalog::Fill(TextCatalog::Translate("File not sent: %s"), {TextCatalog::Translate(error)}));
        return false;
    }
    return true;
}
