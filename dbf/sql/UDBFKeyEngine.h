// UDBFKeyEngine.h — the xBase expression engine (UDBFExpression.h) as the evaluator of index
// keys and FOR conditions that the table files use (UDBFKeyExpression.h). Before parsing, the
// text is checked for what the parser would otherwise skip or read otherwise than xBase does:
// symbols it does not know ("!", "<>", ".NOT."), names or values side by side, an operator in
// a function argument followed by another argument, "-", "/" and "=" among other operators
// without parentheses, "<" and ">" (which give no value), unknown fields and functions taking
// another number of arguments. Such an expression is refused, so its tag is never kept with
// keys other programs would not compute.
#pragma once

// Installs the engine for the table files (idempotent). The DBF provider's registration and
// every table record source call it.
void InstallDBFKeyEngine();
