#pragma once

// Reading mpv's property nodes (MPV_FORMAT_NODE values): fields of a map, numbers, flags
// and texts, each with a fallback when the field is absent or of another kind.
//
//   const mpv_node *eof = MpvNode::field(state, "eof");
//   if (MpvNode::flag(eof)) ...;  MpvNode::number(MpvNode::field(state, "cache-end"), -1);

#include <QString>

#include <mpv/client.h>

#include <cstring>

namespace MpvNode {

inline const mpv_node *field(const mpv_node &map, const char *key)
{
    if (map.format != MPV_FORMAT_NODE_MAP)
        return nullptr;
    for (int i = 0; i < map.u.list->num; ++i)
        if (std::strcmp(map.u.list->keys[i], key) == 0)
            return &map.u.list->values[i];
    return nullptr;
}

inline QString text(const mpv_node &node)
{
    return node.format == MPV_FORMAT_STRING ? QString::fromUtf8(node.u.string) : QString();
}

inline qint64 integer(const mpv_node *node, qint64 fallback = 0)
{
    if (!node)
        return fallback;
    if (node->format == MPV_FORMAT_INT64)
        return node->u.int64;
    if (node->format == MPV_FORMAT_DOUBLE)
        return static_cast<qint64>(node->u.double_);
    return fallback;
}

inline double number(const mpv_node *node, double fallback)
{
    if (node && node->format == MPV_FORMAT_DOUBLE)
        return node->u.double_;
    if (node && node->format == MPV_FORMAT_INT64)
        return double(node->u.int64);
    return fallback;
}

inline bool flag(const mpv_node *node)
{
    return node && node->format == MPV_FORMAT_FLAG && node->u.flag;
}

} // namespace MpvNode
