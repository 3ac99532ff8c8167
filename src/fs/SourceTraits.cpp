#include "fs/SourceTraits.h"

#include "fs/CallSeams.h"
#include "fs/VolumeKind.h"

#include <acl/libacl.h>
#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <sys/acl.h>
#include <sys/xattr.h>
#include <tuple>
#include <vector>
#include <fcntl.h>
#include <unistd.h>

namespace fs {
namespace {

// The permission bits an entry takes from its source. Of the set-id bits only a folder's setgid
// bit is ever kept, and only with its source's group (specialBits).
constexpr mode_t kPermissionBits = 0777;

CallSeam<CopyMadeCall> copyMadeSeam;
CallSeam<AttributeCall> attributeSeam;
CallSeam<LinkTimesCall> linkTimesSeam;

// Makes the request's call by the system's way, or where a call is put in its place, by that.
template <typename System>
ssize_t callAttributes(const AttributeRequest& request, const System& system)
{
    if (const auto call = attributeSeam.current())
        return (*call)(request, SystemAttributeCall(system));
    return system();
}

ssize_t listAttributes(int entry, char* into, size_t size)
{
    return callAttributes({AttributeRequest::Call::List, entry, nullptr, into, size},
                          [&] { return ::flistxattr(entry, into, size); });
}

ssize_t getAttribute(int entry, const char* name, char* into, size_t size)
{
    return callAttributes({AttributeRequest::Call::Get, entry, name, into, size},
                          [&] { return ::fgetxattr(entry, name, into, size); });
}

// 0, or the error number of the refusal.
int setAttribute(int entry, const char* name, const char* value, size_t size)
{
    const ssize_t set = callAttributes({AttributeRequest::Call::Set, entry, name, const_cast<char*>(value), size},
                                       [&] { return ssize_t(::fsetxattr(entry, name, value, size, 0)); });
    return set == 0 ? 0 : errno;
}

// 0, or the error number of the refusal.
int removeAttribute(int entry, const char* name)
{
    const ssize_t removed = callAttributes({AttributeRequest::Call::Remove, entry, name, nullptr, 0},
                                           [&] { return ssize_t(::fremovexattr(entry, name)); });
    return removed == 0 ? 0 : errno;
}

bool listsUnsupported(int error)
{
    return error == ENOTSUP || error == EOPNOTSUPP;
}

// Gives the entry the mode. A file system that keeps no modes and says so (FAT through FUSE
// answers that it does not implement the call) drops it, as cp does, and the copy goes on.
// 0, or the error number of any other refusal.
int changeMode(int entry, mode_t mode)
{
    if (::fchmod(entry, mode) == 0)
        return 0;
    return errno == ENOSYS || listsUnsupported(errno) ? 0 : errno;
}

std::shared_ptr<void> ownedList(acl_t list)
{
    if (!list)
        return {};
    return std::shared_ptr<void>(list, [](void* owned) { ::acl_free(owned); });
}

// Reads a list or a value of extended attributes into bytes; read(buffer, size) is the system
// call, which tells the size it needs when given none. Another program may make it grow between
// the two calls: then it is asked again. A size of 0 is itself a question for the size, so an
// answer larger than the room given is the size it has grown to, not bytes read. The bytes, or
// where a call fails, none and its error number.
struct AttributeBytes {
    std::vector<char> bytes;
    int error = 0;
};

template <typename Read>
AttributeBytes readAttributeBytes(Read read)
{
    AttributeBytes result;
    std::vector<char>& bytes = result.bytes;
    for (;;) {
        const ssize_t needed = read(nullptr, 0);
        if (needed < 0)
            return {{}, errno};
        if (needed == 0)
            return {};
        bytes.resize(size_t(needed));
        const ssize_t got = read(bytes.data(), bytes.size());
        if (got >= 0 && size_t(got) <= bytes.size()) {
            bytes.resize(size_t(got));
            return result;
        }
        if (got < 0 && errno != ERANGE)
            return {{}, errno};
    }
}

// The answers of a file system that does not take an attribute on the entry: none at all (the
// same error numbers as for lists), none on such an entry (EPERM), or not one that large (E2BIG,
// ERANGE, and ENOSPC where refusedForRoom says so).
bool attributeNotTaken(int error)
{
    return listsUnsupported(error) || error == EPERM || error == ENOSPC || error == E2BIG || error == ERANGE;
}

// Whether the entry's file system refused an attribute or a list for lack of room: a full disk,
// which fails the copy, not a value too large for the file system, which is left out as "cp -a"
// leaves it. A quota used up (EDQUOT) is always a lack of room. ENOSPC is one where the file
// system has no block left that anyone may take (ext4 counts as free a reserve that no value
// may use, and blocks kept for root are no room for a value she is refused either); its values
// may sit in the inode or share a block, so what they add up to tells nothing. XFS takes every value
// the system lets through, and there ENOSPC is always a full disk (VolumeKind). Where the file
// system cannot be asked, it is one too: the copy fails, and its source stays.
bool refusedForRoom(int error, int entry)
{
    if (error == EDQUOT)
        return true;
    if (error != ENOSPC)
        return false;
    const VolumeKind volume = VolumeKind::of(entry);
    return volume.noSpaceIsAFullDisk() || volume.room() == 0;
}

// The source's extended attributes of the user namespace, name and value, or where one could not
// be read, the error number of the failed read; a file system without user attributes has none.
struct UserAttributes {
    std::vector<std::pair<std::string, std::vector<char>>> values;
    int error = 0;
};

UserAttributes readUserAttributes(int source)
{
    const AttributeBytes listed = readAttributeBytes([source](char* into, size_t size) {
        return listAttributes(source, into, size);
    });
    if (listed.error)
        return {{}, listsUnsupported(listed.error) ? 0 : listed.error};
    const std::vector<char>& names = listed.bytes;
    UserAttributes attributes;
    static constexpr char kUserPrefix[] = "user.";
    // The list is the names one after the other, each ended by a NUL.
    for (size_t at = 0; at < names.size();) {
        const char* name = names.data() + at;
        const size_t length = ::strnlen(name, names.size() - at);
        at += length + 1;
        if (::strncmp(name, kUserPrefix, sizeof kUserPrefix - 1) != 0)
            continue;
        AttributeBytes value = readAttributeBytes([source, name](char* into, size_t size) {
            return getAttribute(source, name, into, size);
        });
        // Removed since the list was read: nothing to give.
        if (value.error == ENODATA)
            continue;
        if (value.error)
            return {{}, value.error};
        attributes.values.emplace_back(std::string(name, length), std::move(value.bytes));
    }
    return attributes;
}

std::array<struct timespec, 2> timesOf(const struct stat& info)
{
    return {info.st_atim, info.st_mtim};
}

acl_entry_t entryTagged(acl_t list, acl_tag_t wanted)
{
    acl_entry_t entry = nullptr;
    for (int found = ::acl_get_entry(list, ACL_FIRST_ENTRY, &entry); found == 1;
         found = ::acl_get_entry(list, ACL_NEXT_ENTRY, &entry)) {
        acl_tag_t tag = ACL_UNDEFINED_TAG;
        if (::acl_get_tag_type(entry, &tag) == 0 && tag == wanted)
            return entry;
    }
    return nullptr;
}

// Narrows a list of a copy whose source's group was refused: its access list, or the default
// list that a copied folder hands down to the entries made in it later. The copy's owning group
// is now another one, whose entry gets nothing. The source group's members are "others" of the
// copy, so the other entry keeps only what the source's owning-group entry gave them after the
// mask. The named users and groups keep what the mask gives them. An empty default list (none)
// stays empty. 0, or the error number where the list cannot be changed.
int narrowForRefusedGroup(acl_t list)
{
    if (::acl_entries(list) == 0)
        return 0;
    const acl_entry_t group = entryTagged(list, ACL_GROUP_OBJ);
    const acl_entry_t other = entryTagged(list, ACL_OTHER);
    const acl_entry_t mask = entryTagged(list, ACL_MASK);
    acl_permset_t groupRights = nullptr;
    acl_permset_t otherRights = nullptr;
    acl_permset_t maskRights = nullptr;
    if (!group || !other)
        return EINVAL;
    if (::acl_get_permset(group, &groupRights) != 0 || ::acl_get_permset(other, &otherRights) != 0
        || (mask && ::acl_get_permset(mask, &maskRights) != 0))
        return errno;
    for (const acl_perm_t right : {ACL_READ, ACL_WRITE, ACL_EXECUTE}) {
        const bool given = ::acl_get_perm(groupRights, right) == 1 && (!mask || ::acl_get_perm(maskRights, right) == 1);
        if (!given && ::acl_delete_perm(otherRights, right) != 0)
            return errno;
    }
    const bool narrowed = ::acl_set_permset(other, otherRights) == 0 && ::acl_clear_perms(groupRights) == 0
                          && ::acl_set_permset(group, groupRights) == 0;
    return narrowed ? 0 : errno;
}

// A list is an extended attribute in the kernel's layout: a version (2) in four bytes, then eight
// bytes an entry: its tag and its permissions in two bytes each, and the user or group it names
// in four (-1 for the entries that name nobody), little-endian. libacl reads and writes a default
// list by path alone; through the attribute it is read and set on the open folder itself, with no
// /proc needed to name it. Both lists are set so, through the attribute calls.
constexpr char kDefaultListName[] = "system.posix_acl_default";
constexpr char kAccessListName[] = "system.posix_acl_access";
constexpr std::uint32_t kListVersion = 2;
constexpr size_t kListHeaderSize = 4;
constexpr size_t kListEntrySize = 8;

std::uint32_t littleEndian(const char* bytes, int count)
{
    std::uint32_t value = 0;
    for (int i = count - 1; i >= 0; --i)
        value = (value << 8) | static_cast<unsigned char>(bytes[i]);
    return value;
}

void putLittleEndian(std::vector<char>& bytes, std::uint32_t value, int count)
{
    for (int i = 0; i < count; ++i, value >>= 8)
        bytes.push_back(static_cast<char>(value & 0xff));
}

// A list read from an entry, owned; none where it could not be read, and error then says why.
struct ListRead {
    std::shared_ptr<void> list;
    int error = 0;
};

// The open entry's list of the name given (its access or its default list); an empty one where it
// has none. None where it cannot be read or its bytes are not a list.
ListRead listOf(int entry, const char* name)
{
    const AttributeBytes read = readAttributeBytes([entry, name](char* into, size_t size) {
        return getAttribute(entry, name, into, size);
    });
    if (read.error == ENODATA)
        return {ownedList(::acl_init(0)), 0};
    if (read.error)
        return {{}, read.error};
    const std::vector<char>& bytes = read.bytes;
    if (bytes.size() < kListHeaderSize || (bytes.size() - kListHeaderSize) % kListEntrySize != 0
        || littleEndian(bytes.data(), 4) != kListVersion)
        return {{}, EINVAL};
    const size_t count = (bytes.size() - kListHeaderSize) / kListEntrySize;
    acl_t list = ::acl_init(int(count));
    if (!list)
        return {{}, errno};
    for (size_t i = 0; list && i < count; ++i) {
        const char* at = bytes.data() + kListHeaderSize + i * kListEntrySize;
        const acl_tag_t tag = acl_tag_t(littleEndian(at, 2));
        const unsigned rights = littleEndian(at + 2, 2);
        const id_t id = littleEndian(at + 4, 4);
        acl_entry_t listed = nullptr;
        acl_permset_t permissions = nullptr;
        bool made = ::acl_create_entry(&list, &listed) == 0 && ::acl_set_tag_type(listed, tag) == 0
                    && ((tag != ACL_USER && tag != ACL_GROUP) || ::acl_set_qualifier(listed, &id) == 0)
                    && ::acl_get_permset(listed, &permissions) == 0 && ::acl_clear_perms(permissions) == 0;
        for (const acl_perm_t right : {ACL_READ, ACL_WRITE, ACL_EXECUTE})
            made = made && ((rights & right) == 0 || ::acl_add_perm(permissions, right) == 0);
        if (!made || ::acl_set_permset(listed, permissions) != 0) {
            const int error = errno;
            ::acl_free(list);
            return {{}, error};
        }
    }
    return {ownedList(list), 0};
}

// Gives the open entry the list as the attribute named (its access or its default list), through
// the attribute calls. 0, or the error number of the failed call.
int setList(int item, const char* name, acl_t list)
{
    // The kernel takes the entries in the order of their tags, and the named ones by their ids.
    std::vector<std::tuple<std::uint32_t, std::uint32_t, std::uint32_t>> entries; // tag, id, rights
    acl_entry_t entry = nullptr;
    for (int found = ::acl_get_entry(list, ACL_FIRST_ENTRY, &entry); found == 1;
         found = ::acl_get_entry(list, ACL_NEXT_ENTRY, &entry)) {
        acl_tag_t tag = ACL_UNDEFINED_TAG;
        acl_permset_t permissions = nullptr;
        if (::acl_get_tag_type(entry, &tag) != 0 || ::acl_get_permset(entry, &permissions) != 0)
            return errno;
        std::uint32_t id = std::uint32_t(ACL_UNDEFINED_ID);
        if (tag == ACL_USER || tag == ACL_GROUP) {
            void* qualifier = ::acl_get_qualifier(entry);
            if (!qualifier)
                return errno;
            id = *static_cast<id_t*>(qualifier);
            ::acl_free(qualifier);
        }
        std::uint32_t rights = 0;
        for (const acl_perm_t right : {ACL_READ, ACL_WRITE, ACL_EXECUTE})
            rights |= ::acl_get_perm(permissions, right) == 1 ? std::uint32_t(right) : 0;
        entries.emplace_back(std::uint32_t(tag), id, rights);
    }
    std::sort(entries.begin(), entries.end());
    std::vector<char> bytes;
    putLittleEndian(bytes, kListVersion, 4);
    for (const auto& [tag, id, rights] : entries) {
        putLittleEndian(bytes, tag, 2);
        putLittleEndian(bytes, rights, 2);
        putLittleEndian(bytes, id, 4);
    }
    return setAttribute(item, name, bytes.data(), bytes.size());
}

// Gives the open folder the default list, or takes its default list away where the list is
// empty. 0, or the error number of the failed call.
int setDefaultList(int folder, acl_t list)
{
    if (::acl_entries(list) != 0)
        return setList(folder, kDefaultListName, list);
    const int error = removeAttribute(folder, kDefaultListName);
    return error == ENODATA ? 0 : error;
}

} // namespace

SourceTraits::SourceTraits(int source, const struct stat& sourceInfo)
    : mode_(sourceInfo.st_mode & (S_ISDIR(sourceInfo.st_mode) ? kPermissionBits | S_ISVTX | S_ISGID : kPermissionBits)),
      group_(sourceInfo.st_gid), folder_(S_ISDIR(sourceInfo.st_mode)), times_(timesOf(sourceInfo))
{
    UserAttributes attributes = readUserAttributes(source);
    attributes_ = std::move(attributes.values);
    attributesError_ = attributes.error;
    // Where the entry has no list beyond its permission bits, or its file system has no lists,
    // the permission bits are the whole list.
    const ListRead access = listOf(source, kAccessListName);
    const acl_t list = static_cast<acl_t>(access.list.get());
    if ((list && ::acl_entries(list) == 0) || (!list && listsUnsupported(access.error)))
        list_ = ownedList(::acl_from_mode(mode_ & kPermissionBits));
    else
        list_ = access.list;
    if (!folder_)
        return;
    const ListRead defaults = listOf(source, kDefaultListName);
    defaultList_ = defaults.list;
    if (!defaultList_) {
        // A file system without lists has no default list. One that could not be read says
        // nothing of how private the folder's new entries are to be: the copy gives nobody but
        // its owner anything.
        if (!listsUnsupported(defaults.error))
            list_.reset();
        defaultList_ = ownedList(::acl_init(0));
    }
}

mode_t SourceTraits::specialBits() const
{
    // A folder keeps its sticky bit, which only narrows who may delete its entries, and its
    // setgid bit where it keeps its source's group, so that what is made in it later takes that
    // group as in its source. Where the group is refused, the folder's group is the copier's
    // own, which nothing made in it is to take from it.
    return mode_ & (groupRefused_ ? S_ISVTX : S_ISVTX | S_ISGID);
}

int SourceTraits::giveGroupAndAttributes(int copy)
{
    struct stat made {};
    if (::fstat(copy, &made) != 0)
        return errno;
    return giveGroupAndAttributes(copy, made);
}

int SourceTraits::giveGroupAndAttributes(int copy, const struct stat& made)
{
    if (const auto told = copyMadeSeam.current())
        (*told)(copy);
    if (made.st_gid != group_ && ::fchown(copy, uid_t(-1), group_) != 0)
        groupRefused_ = true;
    // A folder made in a setgid folder comes setgid; the bit goes unless its source has it too.
    const mode_t wanted = (made.st_mode & S_IRWXU) | specialBits();
    if ((made.st_mode & 07777) != wanted) {
        if (const int error = changeMode(copy, wanted))
            return error;
    }
    if (attributesError_ != 0)
        return attributesError_;
    for (const auto& [name, value] : attributes_) {
        const int error = setAttribute(copy, name.c_str(), value.data(), value.size());
        if (error != 0 && (refusedForRoom(error, copy) || !attributeNotTaken(error)))
            return error;
    }
    return 0;
}

int SourceTraits::giveAccess(int copy) const
{
    if (const int error = giveAccessList(copy))
        return error;
    if (!folder_)
        return 0;
    // Read back: the system takes a folder's setgid bit away from a chmod, and from a list set,
    // by someone outside its group, which the folder kept without a chown where its own folder
    // handed it out.
    struct stat given {};
    if (::fstat(copy, &given) != 0)
        return errno;
    const bool setgidTaken = (specialBits() & S_ISGID) != 0 && (given.st_mode & S_ISGID) == 0;
    return giveDefaultList(copy, groupRefused_ || setgidTaken);
}

int SourceTraits::giveAccessList(int copy) const
{
    // The whole list is set, so no entry that the default list of the copy's folder handed
    // down stays; a source with no entries beyond its permission bits leaves the copy with
    // those bits alone. Setting the list leaves the sticky and setgid bits as they were given.
    const mode_t special = specialBits();
    mode_t mode = (mode_ & S_IRWXU) | special;
    if (list_) {
        const std::shared_ptr<void> owned = ownedList(::acl_dup(static_cast<acl_t>(list_.get())));
        const acl_t list = static_cast<acl_t>(owned.get());
        if (list && (!groupRefused_ || narrowForRefusedGroup(list) == 0)) {
            const int error = setList(copy, kAccessListName, list);
            if (error == 0)
                return 0;
            // The list gives the copy its permission bits: one refused for any reason but that
            // the file system does not take it (none at all, not on such an entry, not one that
            // large or of those entries) leaves the copy without them, and fails it.
            if (refusedForRoom(error, copy) || !(attributeNotTaken(error) || error == EINVAL))
                return error;
            mode_t plain = 0;
            if (listsUnsupported(error) && ::acl_equiv_mode(list, &plain) == 0)
                mode = (plain & kPermissionBits) | special;
        }
    }
    return changeMode(copy, mode);
}

int SourceTraits::giveDefaultList(int copy, bool narrowed) const
{
    // The default list is set once the folder's entries are in, like its access list: each entry
    // copied in takes its own source's lists anyway, and a default list set first would hand its
    // owner entry down to the folders made inside, where one without write permission would keep
    // the copy from putting their entries in. An empty list removes the one the folder's own
    // folder handed down. A file system without lists has none to remove. Only the owner may
    // set it, whatever the access list just given lets her do.
    const std::shared_ptr<void> owned = ownedList(::acl_dup(static_cast<acl_t>(defaultList_.get())));
    const acl_t defaults = static_cast<acl_t>(owned.get());
    if (!defaults)
        return errno;
    if (const int error = narrowed ? narrowForRefusedGroup(defaults) : 0)
        return error;
    const int error = setDefaultList(copy, defaults);
    return listsUnsupported(error) ? 0 : error;
}

int SourceTraits::giveTimes(int copy) const
{
    return ::futimens(copy, times_.data()) == 0 ? 0 : errno;
}

namespace {

// Whether a refusal to set a link's own times says that the volume cannot set them: it takes no
// such call, or (on a volume the kernel does not run) its server set the times of what the link
// reaches instead, and found nothing there, or not an entry it may change.
bool linkTimesNotKept(int error, bool kernelVolume)
{
    if (error == ENOTSUP || error == EOPNOTSUPP || error == ENOSYS)
        return true;
    return !kernelVolume
           && (error == ENOENT || error == ENOTDIR || error == ELOOP || error == EINVAL || error == EACCES
               || error == EPERM);
}

} // namespace

int giveLinkTimes(int folder, const char* name, const struct stat& linkInfo, bool kernelVolume)
{
    const std::array<struct timespec, 2> times = timesOf(linkInfo);
    // What the link reaches, as it is before: a volume that sets its times in the link's place
    // gets them back.
    struct stat reached {};
    const bool reachesSomething = !kernelVolume && ::fstatat(folder, name, &reached, 0) == 0;
    const auto call = linkTimesSeam.current();
    const int set = call ? (*call)(folder, name, times.data()) : ::utimensat(folder, name, times.data(), AT_SYMLINK_NOFOLLOW);
    if (set != 0)
        return linkTimesNotKept(errno, kernelVolume) ? 0 : errno;
    struct stat own {};
    if (!reachesSomething || ::fstatat(folder, name, &own, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISLNK(own.st_mode)
        || own.st_mtim.tv_sec == times[1].tv_sec || reached.st_dev != own.st_dev)
        return 0;
    // The link kept its own time (to the second, which every volume keeps): the volume set what
    // the link reaches. That gets its own times back, through the link, where it is on the same
    // volume (the server and the system reach the same entry by the link only there).
    const struct timespec back[2] = {reached.st_atim, reached.st_mtim};
    return ::utimensat(folder, name, back, 0) == 0 ? 0 : errno;
}

void setLinkTimesCall(LinkTimesCall call)
{
    linkTimesSeam.set(std::move(call));
}

void setCopyMadeCall(CopyMadeCall call)
{
    copyMadeSeam.set(std::move(call));
}

void setAttributeCall(AttributeCall call)
{
    attributeSeam.set(std::move(call));
}

} // namespace fs
