// Runs before the game starts: the preferences folder /save lives in the browser's
// IndexedDB. The game writes its file there atomically (a new file renamed over the old);
// each completed save is then copied to IndexedDB in one transaction, so a page closed
// during the copy keeps the previous complete file, and a reload reads back the last one.
//
// A copy that fails (storage full, storage refused) or never reports back leaves the game
// going with its state in memory: the page says so once, and the copy is tried again a
// little later and with every new save, until one succeeds.
Module.preRun = Module.preRun || [];
Module.preRun.push(function () {
  FS.mkdir('/save');
  FS.mount(IDBFS, {}, '/save');
  addRunDependency('load-save');
  FS.syncfs(true, function (err) {
    if (err) console.error('beamgame: saved progress could not be read from the browser storage: ' + err);
    removeRunDependency('load-save');
  });
});

(function () {
  // A copy of a few kilobytes takes milliseconds; one that has not reported back by then
  // never will (a full quota can leave IndexedDB silent).
  var kStoreTimeoutMs = 8000;
  var kRetryMs = [2000, 5000, 15000, 30000];
  var busy = false;
  var again = false;
  var failures = 0; // in a row
  var retryTimer = 0;
  var attempt = 0;
  Module.savesStored = 0; // copies that succeeded
  Module.storeErrors = 0; // copies that failed or timed out

  function finished(err) {
    busy = false;
    if (err) {
      Module.storeErrors++;
      // One line per spell of failures, as the console's error, for anyone looking (and tests).
      if (failures++ === 0) {
        console.error('beamgame: progress could not be stored in the browser: ' + err);
        if (Module.storageTrouble) Module.storageTrouble(true);
      }
      if (!retryTimer) {
        var wait = kRetryMs[Math.min(failures - 1, kRetryMs.length - 1)];
        retryTimer = setTimeout(function () {
          retryTimer = 0;
          Module.persistSave();
        }, wait);
      }
    } else {
      Module.savesStored++;
      if (failures > 0 && Module.storageTrouble) Module.storageTrouble(false);
      failures = 0;
    }
    if (again) {
      again = false;
      Module.persistSave();
    }
  }

  // One copy at a time; a save made during a copy is sent right after it.
  Module.persistSave = function () {
    if (busy) {
      again = true;
      return;
    }
    busy = true;
    var mine = ++attempt;
    var timer = setTimeout(function () {
      if (mine !== attempt || !busy) return;
      attempt++; // a late answer of this copy is ignored
      finished('the browser storage did not answer within ' + kStoreTimeoutMs / 1000 + ' s');
    }, kStoreTimeoutMs);
    try {
      FS.syncfs(false, function (err) {
        if (mine !== attempt) return;
        clearTimeout(timer);
        attempt++;
        finished(err ? String(err.name || err.message || err) : null);
      });
    } catch (e) {
      clearTimeout(timer);
      attempt++;
      finished(String(e));
    }
  };

  // The last chance to keep what changed since the last save, and to store a save the
  // browser refused before (without waiting for the retry).
  var flush = function () {
    if (Module.calledRun && Module._web_flush_prefs) Module._web_flush_prefs();
    if (failures > 0 && !busy) Module.persistSave();
  };
  window.addEventListener('pagehide', flush);
  document.addEventListener('visibilitychange', function () {
    if (document.visibilityState === 'hidden') flush();
  });
})();
