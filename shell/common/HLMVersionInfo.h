#pragma once

#include <QString>

namespace hlm {

// The version strings stored in a program file: the name of the product, the
// file's version and its copyright line, read once when the object is made.
// Each is empty when the file has no version information.
class THLMVersionInfo {
public:
    // The running program's own strings.
    THLMVersionInfo();
    // The strings of another program file (an ELF executable of this system).
    explicit THLMVersionInfo(const QString& programFile);

    QString ProductName() const { return m_productName; }
    QString FileVersion() const { return m_fileVersion; }
    QString LegalCopyright() const { return m_legalCopyright; }

private:
    void read(const QString& programFile);

    QString m_productName;
    QString m_fileVersion;
    QString m_legalCopyright;
};

} // namespace hlm
