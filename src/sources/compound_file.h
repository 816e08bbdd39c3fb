#pragma once

// The compound file (OLE2 structured storage) that Excel 5-2003 books live in, and that
// an encrypted Office Open XML book is wrapped in: a small FAT file system of 512- or
// 4096-byte sectors with a directory of named streams, and a second FAT of 64-byte
// sectors for the streams under 4 KB.
//
// Only what reading a book needs: the directory and the bytes of one stream. Every
// sector number, chain and length is checked against the file, chains that loop or
// run out of the file are refused, and nothing larger than the file itself is ever
// allocated; a damaged or hostile file throws LimitError with a reason in Russian.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <vector>

namespace sources {

class CompoundFile {
  public:
    struct Entry {
        QString name;
        int type = 0;  // 1 storage, 2 stream, 5 root
        quint32 start = 0;
        quint64 size = 0;
    };

    static bool hasSignature(QByteArrayView bytes);

    // file must outlive the object. Throws LimitError.
    explicit CompoundFile(QByteArrayView file);

    const std::vector<Entry>& entries() const { return entries_; }
    // The first stream of one of these names, ignoring case, in the order given; -1 if none.
    int findStream(const QStringList& names) const;
    // The bytes of stream `index` of entries(); a stream longer than its sectors is cut to
    // them. Throws LimitError.
    QByteArray read(int index) const;

  private:
    QByteArrayView sector(quint32 id) const;
    std::vector<quint32> chain(quint32 start, const std::vector<quint32>& table) const;
    QByteArray readChain(quint32 start, quint64 size) const;

    QByteArrayView file_;
    int sectorShift_ = 9;
    quint32 miniCutoff_ = 4096;
    std::vector<quint32> fat_;
    std::vector<quint32> miniFat_;
    QByteArray miniStream_;
    std::vector<Entry> entries_;
};

}  // namespace sources
