// Saved settings in the browser: the data folder is an IndexedDB-backed folder, read in before the
// game starts and written out (Module.velmorSyncStorage) after each committed change and when the
// page is hidden. A write asked for while one runs is done right after it, so the last one lands.
Module.preRun = Module.preRun || [];
Module.preRun.push(function () {
  const dir = Module.velmorDataDir || '/velmor';
  FS.mkdir(dir);
  FS.mount(IDBFS, {}, dir);
  addRunDependency('velmor-storage');
  FS.syncfs(true, function (err) {
    if (err) console.warn('saved settings could not be read: ' + err);
    removeRunDependency('velmor-storage');
  });
});
(function () {
  let running = false;
  let again = false;
  Module.velmorSyncCount = 0;
  Module.velmorSyncStorage = function () {
    if (running) {
      again = true;
      return;
    }
    running = true;
    FS.syncfs(false, function (err) {
      running = false;
      if (err) console.warn('saved settings could not be written: ' + err);
      else Module.velmorSyncCount++;
      if (again) {
        again = false;
        Module.velmorSyncStorage();
      }
    });
  };
})();
