/*
 * Stores version strings in the program's own ELF file and reads such strings back from a program
 * file. Both constructors go through read, which maps the file, has versionSection check the ELF
 * identification and choose the 32 or 64 bit layout, and splits the bytes that findSection
 * returns. Any failure on the way gives an empty section or an early return, so the strings just
 * stay empty.
 */
#include "shell/common/HLMVersionInfo.h"

#include <QByteArrayView>
#include <QFile>
#include <cstring>
#include <elf.h>

namespace hlm {

namespace {

// The version information every program that links this unit carries in its
// file, as "Name=Value" strings each ended by a NUL. Kept in a section of its
// own so it can be read from the file without running the program. The file
// version is the build's version, as programVersion() reports it.
const char VersionSectionName[] = ".hlm_version";
// Nothing in the code refers to this array, so the used attribute is what keeps the compiler from
// dropping it. The name in the attribute must match VersionSectionName, or the lookup finds
// nothing.
[[gnu::used, gnu::section(".hlm_version")]] const char VersionBlock[] =
    "ProductName=Hollowmere\0"
    "FileVersion=" HLM_VERSION "\0"
    "LegalCopyright=Copyright \xC2\xA9 Hollowmere\0";

template <typename T>
bool readAt(QByteArrayView file, quint64 offset, T& out)
{
    // The size is compared by subtraction, after the offset is known to be inside the file, so a
    // huge offset cannot wrap round. The copy through memcpy lets a header sit at any alignment.
    if (offset > quint64(file.size()) || quint64(file.size()) - offset < sizeof(T))
        return false;
    std::memcpy(&out, file.data() + offset, sizeof(T));
    return true;
}

// The bytes of the named section, empty when the file has none.
template <typename Ehdr, typename Shdr>
QByteArrayView findSection(QByteArrayView file, const char* wanted)
{
    Ehdr eh;
    // The table is walked in steps of sizeof(Shdr), so the file's entry size must be the same, and
    // the index of the name table must be one of its entries.
    if (!readAt(file, 0, eh) || eh.e_shentsize != sizeof(Shdr) || eh.e_shstrndx >= eh.e_shnum)
        return {};
    Shdr names;
    if (!readAt(file, eh.e_shoff + quint64(eh.e_shstrndx) * sizeof(Shdr), names))
        return {};
    const auto inFile = [&](quint64 off, quint64 size) {
        return off <= quint64(file.size()) && size <= quint64(file.size()) - off;
    };
    if (!inFile(names.sh_offset, names.sh_size))
        return {};
    const QByteArrayView nameTable = file.sliced(qsizetype(names.sh_offset), qsizetype(names.sh_size));
    for (quint32 i = 0; i < eh.e_shnum; ++i) {
        Shdr sh;
        // An entry that cannot be read or has its name outside the name table is passed over, and
        // the search goes on with the next one.
        if (!readAt(file, eh.e_shoff + quint64(i) * sizeof(Shdr), sh) || sh.sh_name >= quint64(nameTable.size()))
            continue;
        const QByteArrayView rest = nameTable.sliced(sh.sh_name);
        const qsizetype end = rest.indexOf('\0');
        if (end < 0 || rest.first(end) != QByteArrayView(wanted))
            continue;
        // A NOBITS section takes up no bytes in the file, so its offset and size describe nothing
        // that could be returned.
        if (sh.sh_type == SHT_NOBITS || !inFile(sh.sh_offset, sh.sh_size))
            return {};
        return file.sliced(qsizetype(sh.sh_offset), qsizetype(sh.sh_size));
    }
    return {};
}

QByteArrayView versionSection(QByteArrayView file)
{
    // The length test comes first: it keeps the comparison and the identification bytes read below
    // within the file.
    if (file.size() < EI_NIDENT || std::memcmp(file.data(), ELFMAG, SELFMAG) != 0)
        return {};
    const bool littleEndianHost = Q_BYTE_ORDER == Q_LITTLE_ENDIAN;
    // Headers are copied as they are, with no byte swapping, so a file of the other byte order is
    // turned away.
    if (file[EI_DATA] != (littleEndianHost ? ELFDATA2LSB : ELFDATA2MSB))
        return {};
    if (file[EI_CLASS] == ELFCLASS64)
        return findSection<Elf64_Ehdr, Elf64_Shdr>(file, VersionSectionName);
    if (file[EI_CLASS] == ELFCLASS32)
        return findSection<Elf32_Ehdr, Elf32_Shdr>(file, VersionSectionName);
    return {};
}

} // namespace

THLMVersionInfo::THLMVersionInfo()
{
    read(QStringLiteral("/proc/self/exe"));
}

THLMVersionInfo::THLMVersionInfo(const QString& programFile)
{
    read(programFile);
}

void THLMVersionInfo::read(const QString& programFile)
{
    QFile f(programFile);
    if (!f.open(QIODevice::ReadOnly) || f.size() <= 0)
        return;
    uchar* mapped = f.map(0, f.size());
    if (!mapped)
        return;
    const QByteArrayView section = versionSection(QByteArrayView(mapped, f.size()));
    // The section is copied before it is split and the values become QStrings, so nothing refers
    // to the mapping after unmap. For a name that occurs twice the last value stays.
    for (QByteArrayView entry : section.toByteArray().split('\0')) {
        const qsizetype eq = entry.indexOf('=');
        // This skips the empty pieces that the closing NULs leave after the split, and entries
        // without a name.
        if (eq <= 0)
            continue;
        const QByteArrayView name = entry.first(eq);
        const QString value = QString::fromUtf8(entry.sliced(eq + 1));
        if (name == "ProductName")
            m_productName = value;
        else if (name == "FileVersion")
            m_fileVersion = value;
        else if (name == "LegalCopyright")
            m_legalCopyright = value;
    }
    f.unmap(mapped);
}

} // namespace hlm
