#include "platform/media/stream_stall.h"

#include "platform/media/mpv_node.h"

#include <algorithm>
#include <cmath>

void StreamStall::start(bool network, double timeoutSeconds)
{
    m_network = network;
    m_timeout = timeoutSeconds;
    m_eof = false;
    m_stalled = false;
    m_idle = false;
    m_seen = false;
    m_gaveUp = false;
    m_cacheEnd = -1;
    m_totalBytes = -1;
    m_sinceInput.start();
}

void StreamStall::cacheState(const mpv_node &state)
{
    if (!m_network || state.format != MPV_FORMAT_NODE_MAP)
        return;
    const bool eof = MpvNode::flag(MpvNode::field(state, "eof"));
    const bool idle = MpvNode::flag(MpvNode::field(state, "idle"));
    const double cacheEnd = MpvNode::number(MpvNode::field(state, "cache-end"), -1);
    const auto totalBytes = static_cast<qint64>(MpvNode::number(MpvNode::field(state, "total-bytes"), -1));
    const bool grew = cacheEnd != m_cacheEnd || totalBytes != m_totalBytes;
    // A reader that starved and then stopped wanting data without a byte more gave up: its
    // idle word may come before its end of file, and must not hide the silence before it.
    if (!grew && !m_idle && m_seen && starvedLongEnough())
        m_gaveUp = true;
    // Judged before this update counts as input: the last bytes come with the end itself.
    if (eof && !m_eof)
        m_stalled = m_gaveUp || starvedLongEnough();
    else if (!eof)
        m_stalled = false;   // reading again (a seek): whatever ended before is past
    if (grew && !eof)
        m_gaveUp = false;
    m_eof = eof;
    m_idle = idle;
    m_seen = true;
    // A full cache stops reading as well: only a reader that wants data can starve.
    if (idle || grew)
        m_sinceInput.start();
    m_cacheEnd = cacheEnd;
    m_totalBytes = totalBytes;
}

bool StreamStall::starvedLongEnough() const
{
    return m_network && m_sinceInput.elapsed() >= qint64(std::max(0.5, m_timeout / 2) * 1000);
}

bool StreamStall::stalled() const
{
    // The end may come before the cache told of the end of its input; without a word of
    // the cache at all there is nothing to judge by.
    if (!m_eof)
        return m_gaveUp || (m_seen && !m_idle && starvedLongEnough());
    return m_stalled;
}

QString StreamStall::reason() const
{
    return QStringLiteral("网络流中断，%1秒没有收到数据").arg(std::lround(m_timeout));
}
