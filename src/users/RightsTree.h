#pragma once

#include "users/RightDefinition.h"
#include "users/RightGrant.h"

#include <vector>

// The fixed rights tree in tree order (each row after its parent and its
// elder siblings) and the default grants of the built-in users.
class RightsTree {
public:
    // The controller's tree; built once.
    static const RightsTree& Standard();

    const std::vector<RightDefinition>& Definitions() const { return m_rows; }
    // Row index of the id, -1 when the id is no row.
    int IndexOf(int id) const;
    // Row index of the row's parent, -1 for the root.
    int ParentIndex(int index) const { return m_parents[static_cast<size_t>(index)]; }

    // The built-in users' grants in their fixed order.
    static const std::vector<RightGrant>& DefaultGrants();

    struct Row {
        int id;
        int parentId; // -1: by the position rule
        const char* key;
        const char* text;
    };
    explicit RightsTree(const std::vector<Row>& rows);

private:
    std::vector<RightDefinition> m_rows;
    std::vector<int> m_parents;
};
