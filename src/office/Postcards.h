#pragma once

#include "store/app/Settings.h"
#include "store/base/Result.h"
#include "store/documents/Labels.h"
#include "store/documents/Postcard.h"
#include "store/queries/OutputRequest.h"

#include <QVector>

class QIODevice;

namespace kivora {

// Postcards: one 100 × 148 mm page per label, the address side of a Japanese postcard
// (postal code in the printed boxes, address and name written vertically, the sender in
// the lower left). With drawBoxes the postal-code boxes are printed too, in red, for
// plain card stock without them.
Status writePostcardDocument(const QVector<MailingLabel>& labels, const PostcardSender& sender,
                             bool drawBoxes, QIODevice& device);
Status writePostcardDocument(const QVector<MailingLabel>& labels, const PostcardSender& sender,
                             bool drawBoxes, const QString& path);

// The sender as the settings dialog keeps it.
inline PostcardSender postcardSenderOf(const SizeSettings& settings) {
    return {settings.SenderZip, settings.SenderAddress, settings.SenderName};
}

// The mailing document the request asks for: postcards when request.Postcards is 1
// (with their boxes printed when request.PrintBorders is 1), otherwise the labels three
// across.
Status writeMailingDocument(const QVector<MailingLabel>& labels, const OutputRequest& request,
                            const PostcardSender& sender);

} // namespace kivora
