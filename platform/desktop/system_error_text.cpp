/*
 * Turns an errno value into one message: a short Chinese phrase, then strerror's text in
 * full-width brackets.
 */
#include "platform/desktop/system_error_text.h"

#include <cerrno>
#include <cstring>

namespace SystemErrorText {

namespace {

const char *chinese(int err)
{
    switch (err) {
    case ENAMETOOLONG:
        return "文件名太长";
    case EEXIST:
    case ENOTEMPTY:
        return "同名文件已经存在";
    case ENOENT:
        return "文件或文件夹不存在";
    case ENOTDIR:
        return "路径中有一部分不是文件夹";
    case EISDIR:
        return "这是一个文件夹";
    case EACCES:
    case EPERM:
        return "没有权限";
    case EROFS:
        return "磁盘是只读的";
    case ENOSPC:
        return "磁盘空间不足";
    case EDQUOT:
        return "超出了磁盘配额";
    case EFBIG:
        return "文件太大";
    case EIO:
        return "读写磁盘出错";
    case EBUSY:
    case ETXTBSY:
        return "文件正在使用中";
    case ELOOP:
        return "链接层数太多";
    case EMFILE:
    case ENFILE:
        return "打开的文件太多";
    case EXDEV:
        return "不能跨磁盘操作";
    case EINVAL:
        return "参数无效";
    case ENOMEM:
        return "内存不足";
    // Values not listed, 0 among them, share this general phrase; the bracketed text still tells
    // them apart.
    default:
        return "系统错误";
    }
}

} // namespace

QString describe(int err)
{
    // The phrases are UTF-8 literals while strerror answers in the locale's encoding, so each half
    // needs its own conversion.
    return QString::fromUtf8(chinese(err)) + QStringLiteral("（") + QString::fromLocal8Bit(std::strerror(err)) +
           QStringLiteral("）");
}

} // namespace SystemErrorText
