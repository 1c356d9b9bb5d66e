#pragma once

#include <QString>

class QLabel;

namespace orvanta::testing {

// Text that markup would turn into something else: bold "x" and a picture.
inline const QString kMarkupText = QStringLiteral("<b>x</b><img src=\"file:///etc/passwd\">");

// Whether the label, as it is drawn now, shows its text's characters as they are: it is drawn
// exactly as the same label forced to plain text. False for markup read as rich text.
bool showsAsPlainText(QLabel* label);

} // namespace orvanta::testing
