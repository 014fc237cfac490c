/*
 * Wraps ParameterService::readTable for the command-line tools, writing any failure reason to err.
 */
#include "tableread.h"

#include "linksession.h"

#include "link/parameterservice.h"

bool readParameterTable(QMap<quint32, float>* table, QTextStream& err) {
    ParameterService service(LinkSession::interrupted);
    QString error;
    if (service.readTable(table, &error))
        return true;
    err << error << '\n';
    return false;
}
