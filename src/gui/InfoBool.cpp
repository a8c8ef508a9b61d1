/*
 * Defines the constructor and virtual destructor that derived conditions build on.
 */
#include "gui/InfoBool.h"

namespace INFO
{

InfoBool::InfoBool(const std::string& expression, int context)
    : m_expression(expression), m_context(context)
{}

InfoBool::~InfoBool() = default;

} // namespace INFO
