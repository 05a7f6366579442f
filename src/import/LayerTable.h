#pragma once

#include <string>
#include <vector>

class PostProcessor;

// The rows of the import dialog's layer list: one per layer that holds
// segments, one cell per machining value.
namespace LayerTable {

constexpr int Columns = 16;
constexpr int NameColumn = 1;

const std::vector<std::string>& Headings();
std::vector<std::vector<std::string>> Rows(const PostProcessor& pp);

} // namespace LayerTable
