// Runs before the game starts: the preferences folder /save lives in the browser's
// IndexedDB. The game writes its file there atomically (a new file renamed over the old);
// each completed save is then copied to IndexedDB in one transaction, so a page closed
// during the copy keeps the previous complete file, and a reload reads back the last one.
//
// A copy that fails (storage full, storage refused) or never reports back leaves the game
// going with its state in memory: the page says so once, and the copy is tried again a
// little later and with every new save, until one succeeds.
//
// IndexedDB is asynchronous: a copy asked for as the page closes may never finish. So the
// latest save that IndexedDB has not confirmed is also kept in localStorage, which is written
// at once: as the page is hidden or closed, and whenever a copy fails. The next start puts it
// back in place of the older file, and a copy that stores it removes it.
var kPrefs = '/save/prefs.json';
var kMirror = 'beamgame-unstored-save';
function savedText() {
  try {
    return FS.readFile(kPrefs, { encoding: 'utf8' });
  } catch (e) {
    return null;
  }
}
// Counts the writes of the kept copy: a copy to IndexedDB that began after the last of them
// holds that state or a newer one, so its success makes the kept copy needless.
var mirrorWrites = 0;
function mirror(text) {
  try {
    if (text === null) {
      localStorage.removeItem(kMirror);
    } else {
      localStorage.setItem(kMirror, text);
      mirrorWrites++;
    }
  } catch (e) {}
}
function mirrored() {
  try {
    return localStorage.getItem(kMirror);
  } catch (e) {
    return null;
  }
}

Module.preRun = Module.preRun || [];
Module.preRun.push(function () {
  FS.mkdir('/save');
  FS.mount(IDBFS, {}, '/save');
  addRunDependency('load-save');
  FS.syncfs(true, function (err) {
    if (err) console.error('beamgame: saved progress could not be read from the browser storage: ' + err);
    var kept = mirrored();
    if (kept !== null && kept !== savedText()) {
      // The save the last visit could not store: in place atomically, stored once running.
      FS.writeFile(kPrefs + '.unstored', kept);
      FS.rename(kPrefs + '.unstored', kPrefs);
      Module.keptSaveRestored = true;
      setTimeout(function () { Module.persistSave(); }, 0);
    } else if (kept !== null) {
      mirror(null);
    }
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

  function finished(err, since) {
    busy = false;
    if (err) {
      Module.storeErrors++;
      mirror(savedText());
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
      if (mirrorWrites === since) mirror(null);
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
    var since = mirrorWrites;
    var timer = setTimeout(function () {
      if (mine !== attempt || !busy) return;
      attempt++; // a late answer of this copy is ignored
      finished('the browser storage did not answer within ' + kStoreTimeoutMs / 1000 + ' s', since);
    }, kStoreTimeoutMs);
    try {
      FS.syncfs(false, function (err) {
        if (mine !== attempt) return;
        clearTimeout(timer);
        attempt++;
        finished(err ? String(err.name || err.message || err) : null, since);
      });
    } catch (e) {
      clearTimeout(timer);
      attempt++;
      finished(String(e), since);
    }
  };

  // The last chance to keep what changed since the last save, and to store a save the
  // browser refused before (without waiting for the retry).
  var flush = function () {
    if (!Module.calledRun || !Module._web_flush_prefs) return;
    Module._web_flush_prefs();
    mirror(savedText());
    if (failures > 0 && !busy) Module.persistSave();
  };
  window.addEventListener('pagehide', flush);
  document.addEventListener('visibilitychange', function () {
    if (document.visibilityState === 'hidden') flush();
  });
})();
