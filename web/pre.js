// Runs before the game starts: the preferences folder /save lives in the browser's
// IndexedDB. The game writes its file there atomically (a new file renamed over the old);
// each completed save is then copied to IndexedDB in one transaction, so a page closed
// during the copy keeps the previous complete file, and a reload reads back the last one.
Module.preRun = Module.preRun || [];
Module.preRun.push(function () {
  FS.mkdir('/save');
  FS.mount(IDBFS, {}, '/save');
  addRunDependency('load-save');
  FS.syncfs(true, function (err) {
    if (err) console.warn('beamgame: saved preferences could not be read from the browser storage: ' + err);
    removeRunDependency('load-save');
  });
});

(function () {
  var busy = false;
  var again = false;
  // One copy at a time; a save made during a copy is sent right after it.
  Module.persistSave = function () {
    if (busy) {
      again = true;
      return;
    }
    busy = true;
    FS.syncfs(false, function (err) {
      busy = false;
      if (err) console.warn('beamgame: preferences could not be stored in the browser: ' + err);
      Module.savesStored = (Module.savesStored || 0) + 1;
      if (again) {
        again = false;
        Module.persistSave();
      }
    });
  };
  // The last chance to keep what changed since the last save.
  var flush = function () {
    if (Module.calledRun && Module._web_flush_prefs) Module._web_flush_prefs();
  };
  window.addEventListener('pagehide', flush);
  document.addEventListener('visibilitychange', function () {
    if (document.visibilityState === 'hidden') flush();
  });
})();
