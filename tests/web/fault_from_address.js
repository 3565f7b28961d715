// Linked into the web test build only (--pre-js): the runtime error to force, chosen by the page's
// address (?fault=error:5 or ?fault=critical:11), becomes TARROWGATE_FAULT for
// tests/reliability/fault_entry.cpp, as the desktop test build takes it from its environment.
Module['preRun'] = Module['preRun'] || [];
Module['preRun'].push(function () {
  var fault = typeof location !== 'undefined' && new URLSearchParams(location.search).get('fault');
  if (fault) ENV['TARROWGATE_FAULT'] = fault;
});
