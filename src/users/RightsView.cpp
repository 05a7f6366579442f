/*
 * Lays one user's grants over the rights tree and keeps the marks consistent while they are
 * edited. Build walks the rows parent first; Toggle carries a change down to the descendants and
 * up to the ancestors; MinimalGrants folds the marks back into ids. Node indexes equal the tree's
 * row indexes, which the ancestor slots rely on.
 */
#include "users/RightsView.h"

#include "users/UserManagement.h"

void RightsView::Build(const UserManagement& users, int index)
{
    m_nodes.clear();
    const RightsTree& tree = users.Tree();
    const auto& rows = tree.Definitions();
    const bool valid = users.IsValidIndex(index);
    const int number = valid ? users.Users()[static_cast<size_t>(index)].number : 0;
    const bool mayEdit = users.MayEditRightsOf(index);
    m_nodes.reserve(rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        RightNode node;
        node.text = rows[i].text;
        node.id = rows[i].id;
        node.depth = rows[i].depth;
        if (node.depth == 0) {
            // The root shows as checked whatever the grants are; Toggle refuses it and
            // MinimalGrants starts below it.
            node.checked = true;
            m_nodes.push_back(node);
            continue;
        }
        for (int up = tree.ParentIndex(static_cast<int>(i)); up >= 0; up = tree.ParentIndex(up))
            node.ancestors[static_cast<size_t>(rows[static_cast<size_t>(up)].depth)] = up;
        RightNode& parent = m_nodes[static_cast<size_t>(node.ancestors[static_cast<size_t>(node.depth - 1)])];
        parent.hasChildren = true;
        node.checked = valid && users.HasRightFor(node.id, number);
        // A granted parent passes its mark down. Depth 1 is left out, or the root's fixed mark
        // would grant every group.
        if (node.depth > 1 && parent.checked) {
            node.checked = true;
        } else if (node.checked) {
            // With only 10010100 granted, 10010000 and 10000000 become partial.
            for (int d = node.depth - 1; d >= 1; --d)
                m_nodes[static_cast<size_t>(node.ancestors[static_cast<size_t>(d)])].partial = true;
        }
        // Nobody can hand out or withdraw a right that they do not hold themselves.
        node.disabled = !mayEdit || !users.CheckRight(node.id, true);
        m_nodes.push_back(node);
    }
}

bool RightsView::IsDescendant(int node, int of) const
{
    const RightNode& n = m_nodes[static_cast<size_t>(node)];
    const int depth = m_nodes[static_cast<size_t>(of)].depth;
    return n.depth > depth && n.ancestors[static_cast<size_t>(depth)] == of;
}

bool RightsView::Toggle(int index, bool checked)
{
    if (index <= 0 || index >= static_cast<int>(m_nodes.size()) || m_nodes[static_cast<size_t>(index)].disabled)
        return false;
    RightNode& node = m_nodes[static_cast<size_t>(index)];
    node.checked = checked;
    node.partial = false;
    if (node.hasChildren) {
        for (int i = index + 1; i < static_cast<int>(m_nodes.size()); ++i) {
            if (IsDescendant(i, index)) {
                m_nodes[static_cast<size_t>(i)].checked = checked;
                m_nodes[static_cast<size_t>(i)].partial = false;
            }
        }
    }
    // The nearest ancestor comes first, because the scan for a higher one includes it and needs
    // its settled mark. Unchecking 10010101 in a fully granted menu group leaves 10010100,
    // 10010000 and 10000000 partial.
    for (int d = node.depth - 1; d >= 1; --d) {
        const int up = node.ancestors[static_cast<size_t>(d)];
        bool all = true;
        bool any = false;
        for (int i = 0; i < static_cast<int>(m_nodes.size()); ++i) {
            if (!IsDescendant(i, up))
                continue;
            all = all && m_nodes[static_cast<size_t>(i)].checked;
            any = any || m_nodes[static_cast<size_t>(i)].checked;
        }
        RightNode& ancestor = m_nodes[static_cast<size_t>(up)];
        ancestor.partial = any && !all;
        ancestor.checked = all;
    }
    return true;
}

void RightsView::AppendGrants(int index, std::vector<int>& ids) const
{
    const RightNode& node = m_nodes[static_cast<size_t>(index)];
    // The id covers the whole subtree, so the members are not listed.
    if (node.checked) {
        ids.push_back(node.id);
        return;
    }
    if (!node.partial)
        return;
    for (int i = index + 1; i < static_cast<int>(m_nodes.size()); ++i)
        if (m_nodes[static_cast<size_t>(i)].depth == node.depth + 1 && IsDescendant(i, index))
            AppendGrants(i, ids);
}

std::vector<int> RightsView::MinimalGrants() const
{
    std::vector<int> ids;
    for (int i = 0; i < static_cast<int>(m_nodes.size()); ++i)
        if (m_nodes[static_cast<size_t>(i)].depth == 1)
            AppendGrants(i, ids);
    return ids;
}
