// A code fence left open runs to the end of the file: everything after it
// shows as code, and no other rule sees the headings and links it swallowed.
"use strict";

module.exports = {
  names: ["fences-closed"],
  description: "Every fenced code block is closed",
  tags: ["code"],
  parser: "micromark",
  function: (params, onError) => {
    const walk = (tokens) => {
      for (const token of tokens) {
        if (token.type === "codeFenced") {
          const fences = token.children.filter((child) => child.type === "codeFencedFence");
          if (fences.length < 2) {
            onError({
              lineNumber: token.startLine,
              detail: "this fence is never closed: everything after it is code"
            });
          }
        }
        walk(token.children);
      }
    };
    walk(params.parsers.micromark.tokens);
  }
};
