#include "tableread.h"

#include "linksession.h"

#include "link/paramtableclient.h"

bool readParameterTable(QMap<quint32, float>* table, QTextStream& err) {
    ParamTableClient client(LinkSession::interrupted);
    QString error;
    if (client.read(table, &error))
        return true;
    err << error << '\n';
    return false;
}
