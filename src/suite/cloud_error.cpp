/*
 * Gives an error its printable text: without a description, code 27 reads "cloud error 27".
 */
#include "suite/cloud_error.h"

namespace sorv {

QString CloudError::localizedDescription() const
{
    if (!description.isEmpty())
        return description;
    return QStringLiteral("cloud error %1").arg(codeValue());
}

} // namespace sorv
