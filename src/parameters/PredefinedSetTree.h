#pragma once

#include <string>
#include <vector>

// The predefined parameter sets below a folder: its subfolders group the
// sets, each set is a "*.ini" archive. Items are folder names and file names
// without their last extension; a folder's subfolders come before its files.
// Folders named "Addons" (any letter case) are neither shown nor searched.
class PredefinedSetTree {
public:
    struct Item {
        std::string text;
        std::vector<Item> children;
    };

    // Fills the tree from folder/name; the root stands for that folder.
    void ScanFolder(const std::string& folder, const std::string& name);

    const Item& Root() const { return m_root; }
    const std::string& GetBaseFolder() const { return m_baseFolder; }
    // The archive an item stands for, given the item texts from below the
    // root down to the item: base folder, the texts joined by '/', ".ini".
    std::string FileFor(const std::vector<std::string>& itemPath) const;

private:
    static void Scan(const std::string& path, Item& parent);

    Item m_root;
    std::string m_baseFolder;
};
