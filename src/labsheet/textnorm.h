#pragma once

#include <QString>
#include <QStringList>

// How names and numbers printed on a laboratory's sheet are compared and read.
namespace velentor::labsheet::textnorm {

// Lower case, ё as е, '_', '-', '.', ',', ':' and runs of blanks as one blank, no blanks around: "RDW-CV" and
// "rdw cv" give the same key; '%' and '#' are kept ("NEU%").
QString nameKey(const QString& text);
// The same key with its words in alphabetical order: "Общий белок" and "Белок_общий" agree.
QString sortedKey(const QString& key);
// Latin letters that look like Cyrillic ones (and back) made one: a PDF may print "МСV" with a Cyrillic М.
QString skeleton(const QString& key);
// The text as it would read had it been typed in the other keyboard layout (йцукен <-> qwerty).
QString otherLayout(const QString& text);

// Blanks of every kind (no-break, thin, figure) as a plain blank, soft hyphens and zero-width marks removed.
QString plainBlanks(const QString& line);

// A number with a decimal comma or point ("6,2", "6.2", "-1,5", "1.020"); nothing else.
bool readNumber(const QString& text, double* value);

} // namespace velentor::labsheet::textnorm
