#pragma once

#include "users/RightNode.h"

#include <vector>

class UserManagement;

// The rights of one user laid over the rights tree, one node per row: what
// is granted, what is granted only in part below a group, and what the
// current user may change. Toggles keep groups and members consistent; the
// result is stored as the smallest set of grants that gives the same rights.
class RightsView {
public:
    // Builds the view of the user at the list index (none checked when the
    // index is outside the list).
    void Build(const UserManagement& users, int index);
    void Clear() { m_nodes.clear(); }

    const std::vector<RightNode>& Nodes() const { return m_nodes; }
    // Sets the node and its subtree to `checked` and recomputes its
    // ancestors; false (nothing changed) for a disabled node or a bad index.
    bool Toggle(int node, bool checked);
    // Granted groups as their id alone; partial groups by their members.
    std::vector<int> MinimalGrants() const;

private:
    void AppendGrants(int node, std::vector<int>& ids) const;
    bool IsDescendant(int node, int of) const;

    std::vector<RightNode> m_nodes;
};
