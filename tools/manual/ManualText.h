#pragma once

#include <QString>
#include <QStringList>

namespace kivora::manual {

// One chapter of the manual: its title and its body as simple HTML. A body may name
// pictures as <img src="shot:NAME">, which the renderer fills with the window NAME.
struct Chapter {
    QString title;
    QString body;
};

QString manualTitle();
QList<Chapter> chapters();

} // namespace kivora::manual
