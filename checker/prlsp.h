// prlsp: the language server. Speaks JSON-RPC over standard input and
// output, each message after a Content-Length header, and answers from the
// program checker: diagnostics when a document is opened or changed,
// hover, completion, definition, references and document symbols. Built
// where the JSON library (nlohmann-json3-dev) is found; elsewhere lsp_main
// only says that it is missing.
#pragma once

// Serves until the client sends exit, or standard input ends. Returns the
// exit status: 0 after shutdown then exit, 1 otherwise.
int lsp_main();
