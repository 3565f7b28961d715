// Linked into the single-thread build after emscripten's output (--post-js). While the program
// rests its stack is put aside, and emscripten's ccall takes any call made meanwhile for one that
// went to rest itself, answering with a promise. The page's calls (key names, for one) never rest,
// so they run with the resting stack out of ccall's sight and answer at once.
(() => {
  const plainCall = Module['ccall'];
  Module['ccall'] = function () {
    const resting = Asyncify.currData;
    Asyncify.currData = null;
    try {
      return plainCall.apply(null, arguments);
    } finally {
      Asyncify.currData = resting;
    }
  };
})();
