#!/usr/bin/env python3
"""Writes FaxEnumStrings.cpp: the string table 17000-17128 of the fax enumeration texts in 25 languages.

Each language lists the 77 phrases below in their order ("; " between them); "%d" stands for a tray or roll number.
Run: python3 MakeFaxEnumStrings.py > FaxEnumStrings.cpp
"""

ENGLISH = [
    "All Rings", "Single Rings", "Double Rings", "Triple Rings", "Double and Triple Rings",
    "Automatic", "Fax with Telephone", "Manual", "Telephone with Answering Machine", "Enabled", "Disabled",
    "Archive Error", "Blacklist", "Busy", "Color Un-Supported", "Comm Error", "Discarded", "Document Jam",
    "Door Open", "Error", "No Answer", "No Dialtone", "No Document", "No Fax Detected", "Ok", "Out of Memory",
    "PC Disconnected", "Pending", "Phoneline Unavailable", "Power Failure", "Remote Not Color", "Stop",
    "Storage Full", "Overcurrent OCP", "Overcurrent FOH", "Sent", "Transmitting", "Buffered", "Buffering",
    "Allocated", "Undefined", "Phone Unavailable", "Document Storage Full", "Fax Log Full", "Idle", "Dialing",
    "Connecting", "Transmit Done", "Aborting", "Private", "Unavailable", "Blocked", "Not Blocked", "PASS", "FAIL",
    "Not performed", "On - Forward", "Off", "On - Print and Forward", "Every Fax", "Send Fax Only",
    "Received Fax Only", "Automatic Document Feeder", "CD Tray", "Envelope Feeder", "External", "Flatbed",
    "Manual Feed", "Multipurpose Tray", "Other", "Photo Tray", "Printer Select", "Rear Manual Feeder", "Rear Tray",
    "Roll %d", "Top Feed Tray", "Tray %d",
]
P = {t: i for i, t in enumerate(ENGLISH)}

# Identifier -> (English phrase, number for %d).
IDS = {
    17000: "All Rings", 17001: "Single Rings", 17002: "Double Rings", 17003: "Triple Rings",
    17006: "Double and Triple Rings", 17007: "Automatic", 17008: "Fax with Telephone", 17009: "Manual",
    17010: "Telephone with Answering Machine", 17014: "Enabled", 17015: "Disabled",
    17019: "Archive Error", 17020: "Blacklist", 17021: "Busy", 17022: "Color Un-Supported", 17023: "Comm Error",
    17024: "Discarded", 17025: "Document Jam", 17026: "Door Open", 17027: "Error", 17028: "No Answer",
    17029: "No Dialtone", 17030: "No Document", 17031: "No Fax Detected", 17032: "Ok", 17033: "Out of Memory",
    17034: "PC Disconnected", 17035: "Pending", 17036: "Phoneline Unavailable", 17037: "Power Failure",
    17038: "Remote Not Color", 17039: "Stop", 17040: "Storage Full",
    17051: "Error", 17052: "Sent", 17053: "Transmitting", 17054: "Buffered", 17055: "Buffering", 17056: "Allocated",
    17057: "Undefined", 17058: "Ok", 17059: "Comm Error", 17060: "Stop", 17061: "Busy", 17062: "No Answer",
    17063: "No Dialtone", 17064: "Remote Not Color", 17065: "Phone Unavailable", 17066: "Out of Memory",
    17067: "Document Storage Full", 17068: "Fax Log Full", 17069: "PC Disconnected",
    17070: "Idle", 17071: "Dialing", 17072: "Connecting", 17073: "Transmitting", 17074: "Transmit Done",
    17075: "Aborting", 17076: "No Document", 17077: "Document Jam", 17078: "Door Open",
    17079: "Private", 17080: "Unavailable", 17081: "Blocked", 17082: "Not Blocked",
    17083: "PASS", 17084: "FAIL", 17085: "Not performed", 17086: "Overcurrent OCP", 17087: "Overcurrent FOH",
    17088: "On - Forward", 17089: "Off", 17090: "On - Print and Forward",
    17091: "Every Fax", 17093: "Send Fax Only", 17094: "Received Fax Only",
    17095: "Automatic Document Feeder", 17096: "CD Tray", 17097: "Envelope Feeder", 17098: "External",
    17099: "Flatbed", 17100: "Manual Feed", 17101: "Multipurpose Tray", 17102: "Other", 17103: "Photo Tray",
    17104: "Printer Select", 17105: "Rear Manual Feeder", 17106: "Rear Tray", 17111: "Top Feed Tray",
}
NUMBERED = {}
for n in range(1, 5):
    NUMBERED[17106 + n] = ("Roll %d", n)
NUMBERED[17127] = ("Roll %d", 5)
NUMBERED[17128] = ("Roll %d", 6)
for n in range(1, 16):
    NUMBERED[17111 + n] = ("Tray %d", n)

LANGUAGES = [
    (0x0021, "Indonesian", "Semua Dering; Dering Tunggal; Dering Ganda; Dering Rangkap Tiga; Dering Ganda dan Rangkap Tiga; Otomatis; Faks dengan Telepon; Manual; Telepon dengan Mesin Penjawab; Diaktifkan; Dinonaktifkan; Kesalahan Arsip; Daftar Hitam; Sibuk; Warna Tidak Didukung; Kesalahan Komunikasi; Dibuang; Dokumen Macet; Pintu Terbuka; Kesalahan; Tidak Ada Jawaban; Tidak Ada Nada Panggil; Tidak Ada Dokumen; Faks Tidak Terdeteksi; OK; Memori Habis; PC Terputus; Tertunda; Saluran Telepon Tidak Tersedia; Listrik Padam; Penerima Tidak Mendukung Warna; Berhenti; Penyimpanan Penuh; Arus Lebih OCP; Arus Lebih FOH; Terkirim; Mengirim; Di-buffer; Mem-buffer; Dialokasikan; Tidak Ditentukan; Telepon Tidak Tersedia; Penyimpanan Dokumen Penuh; Log Faks Penuh; Siaga; Memanggil; Menyambungkan; Pengiriman Selesai; Membatalkan; Pribadi; Tidak Tersedia; Diblokir; Tidak Diblokir; LULUS; GAGAL; Tidak dilakukan; Aktif - Teruskan; Nonaktif; Aktif - Cetak dan Teruskan; Setiap Faks; Hanya Faks Terkirim; Hanya Faks Diterima; Pengumpan Dokumen Otomatis; Baki CD; Pengumpan Amplop; Eksternal; Flatbed; Pengumpanan Manual; Baki Serbaguna; Lainnya; Baki Foto; Pilihan Printer; Pengumpan Manual Belakang; Baki Belakang; Gulungan %d; Baki Pengumpan Atas; Baki %d"),
    (0x0401, "Arabic", "كل الرنات; رنات مفردة; رنات مزدوجة; رنات ثلاثية; رنات مزدوجة وثلاثية; تلقائي; فاكس مع هاتف; يدوي; هاتف مع جهاز رد آلي; ممكّن; معطّل; خطأ في الأرشفة; القائمة السوداء; مشغول; الألوان غير مدعومة; خطأ في الاتصال; تم التجاهل; انحشار المستند; الباب مفتوح; خطأ; لا يوجد رد; لا توجد نغمة طلب; لا يوجد مستند; لم يتم اكتشاف فاكس; موافق; نفاد الذاكرة; الكمبيوتر غير متصل; معلق; خط الهاتف غير متوفر; انقطاع التيار; الطرف البعيد لا يدعم الألوان; إيقاف; التخزين ممتلئ; تيار زائد OCP; تيار زائد FOH; تم الإرسال; جارٍ الإرسال; مخزن مؤقتًا; جارٍ التخزين المؤقت; مخصص; غير محدد; الهاتف غير متوفر; تخزين المستندات ممتلئ; سجل الفاكس ممتلئ; خامل; جارٍ الطلب; جارٍ الاتصال; اكتمل الإرسال; جارٍ الإلغاء; خاص; غير متوفر; محظور; غير محظور; نجاح; فشل; لم يتم التنفيذ; تشغيل - إعادة توجيه; إيقاف تشغيل; تشغيل - طباعة وإعادة توجيه; كل فاكس; الفاكسات المرسلة فقط; الفاكسات المستلمة فقط; وحدة التغذية التلقائية بالمستندات; درج الأقراص المضغوطة; وحدة تغذية الأظرف; خارجي; مسطح; تغذية يدوية; درج متعدد الأغراض; أخرى; درج الصور; اختيار الطابعة; وحدة التغذية اليدوية الخلفية; الدرج الخلفي; اللفافة %d; درج التغذية العلوي; الدرج %d"),
    (0x0404, "Chinese (Traditional)", "所有鈴聲; 單一鈴聲; 雙鈴聲; 三鈴聲; 雙鈴聲和三鈴聲; 自動; 傳真/電話; 手動; 電話/答錄機; 已啟用; 已停用; 封存錯誤; 黑名單; 忙線; 不支援彩色; 通訊錯誤; 已捨棄; 文件夾紙; 擋門開啟; 錯誤; 無人接聽; 無撥號音; 無文件; 未偵測到傳真; 確定; 記憶體不足; PC 已中斷連線; 擱置中; 電話線無法使用; 電源故障; 遠端不支援彩色; 停止; 儲存空間已滿; 過電流 OCP; 過電流 FOH; 已傳送; 傳輸中; 已緩衝; 緩衝中; 已配置; 未定義; 電話無法使用; 文件儲存空間已滿; 傳真記錄已滿; 閒置; 撥號中; 連線中; 傳輸完成; 中止中; 私人; 無法使用; 已封鎖; 未封鎖; 通過; 失敗; 未執行; 開啟 - 轉寄; 關閉; 開啟 - 列印並轉寄; 每份傳真; 僅傳送的傳真; 僅接收的傳真; 自動文件進紙器; CD 紙匣; 信封進紙器; 外部; 平台; 手動進紙; 多用途紙匣; 其他; 相片紙匣; 印表機選擇; 後方手動進紙器; 後方紙匣; 捲筒 %d; 頂端進紙匣; 紙匣 %d"),
    (0x0405, "Czech", "Všechna zvonění; Jednoduchá zvonění; Dvojitá zvonění; Trojitá zvonění; Dvojitá a trojitá zvonění; Automaticky; Fax s telefonem; Ručně; Telefon se záznamníkem; Povoleno; Zakázáno; Chyba archivace; Seznam blokovaných; Obsazeno; Barva není podporována; Chyba komunikace; Zahozeno; Uvíznutí dokumentu; Otevřená dvířka; Chyba; Bez odpovědi; Chybí oznamovací tón; Žádný dokument; Nebyl zjištěn fax; OK; Nedostatek paměti; Počítač odpojen; Čeká; Telefonní linka není k dispozici; Výpadek napájení; Protistrana nepodporuje barvu; Zastavit; Úložiště je plné; Nadproud OCP; Nadproud FOH; Odesláno; Přenáší se; Uloženo do vyrovnávací paměti; Ukládání do vyrovnávací paměti; Přiděleno; Nedefinováno; Telefon není k dispozici; Úložiště dokumentů je plné; Protokol faxů je plný; Nečinný; Vytáčení; Připojování; Přenos dokončen; Přerušování; Soukromé; Není k dispozici; Blokováno; Neblokováno; ÚSPĚCH; SELHÁNÍ; Neprovedeno; Zapnuto - Předat; Vypnuto; Zapnuto - Tisknout a předat; Každý fax; Pouze odeslané faxy; Pouze přijaté faxy; Automatický podavač dokumentů; Zásobník CD; Podavač obálek; Externí; Skener; Ruční podávání; Víceúčelový zásobník; Jiné; Zásobník na fotografie; Výběr tiskárnou; Zadní ruční podavač; Zadní zásobník; Role %d; Horní podávací zásobník; Zásobník %d"),
    (0x0406, "Danish", "Alle ringninger; Enkelte ringninger; Dobbelte ringninger; Tredobbelte ringninger; Dobbelte og tredobbelte ringninger; Automatisk; Fax med telefon; Manuel; Telefon med telefonsvarer; Aktiveret; Deaktiveret; Arkiveringsfejl; Blokeringsliste; Optaget; Farve ikke understøttet; Kommunikationsfejl; Kasseret; Dokumentstop; Låge åben; Fejl; Intet svar; Ingen klartone; Intet dokument; Ingen fax registreret; OK; Ikke mere hukommelse; PC afbrudt; Venter; Telefonlinje ikke tilgængelig; Strømsvigt; Modtager ikke farve; Stop; Lager fuldt; Overstrøm OCP; Overstrøm FOH; Sendt; Sender; Bufferet; Buffer; Tildelt; Ikke defineret; Telefon ikke tilgængelig; Dokumentlager fuldt; Faxlog fuld; Inaktiv; Ringer op; Opretter forbindelse; Afsendelse udført; Afbryder; Privat; Ikke tilgængelig; Blokeret; Ikke blokeret; BESTÅET; MISLYKKET; Ikke udført; Til - Videresend; Fra; Til - Udskriv og videresend; Hver fax; Kun sendte faxer; Kun modtagne faxer; Automatisk dokumentføder; CD-bakke; Konvolutføder; Ekstern; Flatbed; Manuel indføring; Multifunktionsbakke; Andet; Fotobakke; Printervalg; Bageste manuelle indføring; Bageste bakke; Rulle %d; Øverste indføringsbakke; Bakke %d"),
    (0x0407, "German", "Alle Ruftöne; Einfache Ruftöne; Doppelte Ruftöne; Dreifache Ruftöne; Doppelte und dreifache Ruftöne; Automatisch; Fax mit Telefon; Manuell; Telefon mit Anrufbeantworter; Aktiviert; Deaktiviert; Archivfehler; Sperrliste; Besetzt; Farbe nicht unterstützt; Kommunikationsfehler; Verworfen; Dokumentstau; Klappe offen; Fehler; Keine Antwort; Kein Wählton; Kein Dokument; Kein Fax erkannt; OK; Nicht genügend Speicher; PC getrennt; Ausstehend; Telefonleitung nicht verfügbar; Stromausfall; Gegenstelle nicht farbfähig; Stopp; Speicher voll; Überstrom OCP; Überstrom FOH; Gesendet; Übertragung läuft; Gepuffert; Wird gepuffert; Zugewiesen; Nicht definiert; Telefon nicht verfügbar; Dokumentspeicher voll; Faxprotokoll voll; Bereit; Wählen; Verbindung wird hergestellt; Übertragung abgeschlossen; Wird abgebrochen; Privat; Nicht verfügbar; Gesperrt; Nicht gesperrt; BESTANDEN; FEHLGESCHLAGEN; Nicht durchgeführt; Ein - Weiterleiten; Aus; Ein - Drucken und weiterleiten; Jedes Fax; Nur gesendete Faxe; Nur empfangene Faxe; Automatischer Vorlageneinzug; CD-Fach; Umschlagzufuhr; Extern; Flachbett; Manuelle Zufuhr; Mehrzweckfach; Andere; Fotofach; Druckerauswahl; Hintere manuelle Zufuhr; Hinteres Fach; Rolle %d; Oberes Zufuhrfach; Fach %d"),
    (0x0408, "Greek", "Όλοι οι κτύποι; Μονοί κτύποι; Διπλοί κτύποι; Τριπλοί κτύποι; Διπλοί και τριπλοί κτύποι; Αυτόματη; Φαξ με τηλέφωνο; Μη αυτόματη; Τηλέφωνο με τηλεφωνητή; Ενεργοποιημένο; Απενεργοποιημένο; Σφάλμα αρχειοθέτησης; Μαύρη λίστα; Κατειλημμένο; Δεν υποστηρίζεται χρώμα; Σφάλμα επικοινωνίας; Απορρίφθηκε; Εμπλοκή εγγράφου; Ανοιχτή θύρα; Σφάλμα; Καμία απάντηση; Δεν υπάρχει τόνος κλήσης; Κανένα έγγραφο; Δεν εντοπίστηκε φαξ; OK; Ανεπαρκής μνήμη; Αποσυνδέθηκε ο υπολογιστής; Σε εκκρεμότητα; Η τηλεφωνική γραμμή δεν είναι διαθέσιμη; Διακοπή ρεύματος; Ο απομακρυσμένος δεν υποστηρίζει χρώμα; Διακοπή; Πλήρης αποθήκευση; Υπερένταση OCP; Υπερένταση FOH; Στάλθηκε; Μετάδοση; Στην προσωρινή μνήμη; Προσωρινή αποθήκευση; Εκχωρήθηκε; Μη καθορισμένο; Το τηλέφωνο δεν είναι διαθέσιμο; Πλήρης αποθήκευση εγγράφων; Πλήρες αρχείο καταγραφής φαξ; Αδράνεια; Κλήση; Σύνδεση; Η μετάδοση ολοκληρώθηκε; Ματαίωση; Ιδιωτικό; Μη διαθέσιμο; Αποκλεισμένο; Μη αποκλεισμένο; ΕΠΙΤΥΧΙΑ; ΑΠΟΤΥΧΙΑ; Δεν εκτελέστηκε; Ενεργό - Προώθηση; Ανενεργό; Ενεργό - Εκτύπωση και προώθηση; Κάθε φαξ; Μόνο απεσταλμένα φαξ; Μόνο ληφθέντα φαξ; Αυτόματος τροφοδότης εγγράφων; Δίσκος CD; Τροφοδότης φακέλων; Εξωτερικό; Επίπεδη επιφάνεια; Μη αυτόματη τροφοδοσία; Δίσκος πολλαπλών χρήσεων; Άλλο; Δίσκος φωτογραφιών; Επιλογή εκτυπωτή; Πίσω μη αυτόματος τροφοδότης; Πίσω δίσκος; Ρολό %d; Επάνω δίσκος τροφοδοσίας; Δίσκος %d"),
    (0x040A, "Spanish", "Todos los timbres; Timbres simples; Timbres dobles; Timbres triples; Timbres dobles y triples; Automático; Fax con teléfono; Manual; Teléfono con contestador automático; Activado; Desactivado; Error de archivo; Lista negra; Ocupado; Color no admitido; Error de comunicación; Descartado; Atasco de documento; Puerta abierta; Error; Sin respuesta; Sin tono de marcado; Sin documento; No se detectó fax; Aceptar; Memoria insuficiente; PC desconectado; Pendiente; Línea telefónica no disponible; Fallo de alimentación; Remoto no admite color; Detener; Almacenamiento lleno; Sobrecorriente OCP; Sobrecorriente FOH; Enviado; Transmitiendo; En búfer; Almacenando en búfer; Asignado; Sin definir; Teléfono no disponible; Almacenamiento de documentos lleno; Registro de faxes lleno; Inactivo; Marcando; Conectando; Transmisión finalizada; Cancelando; Privado; No disponible; Bloqueado; No bloqueado; CORRECTO; ERROR; No realizada; Activado - Reenviar; Desactivado; Activado - Imprimir y reenviar; Todos los faxes; Solo faxes enviados; Solo faxes recibidos; Alimentador automático de documentos; Bandeja de CD; Alimentador de sobres; Externo; Superficie plana; Alimentación manual; Bandeja multiuso; Otro; Bandeja de fotos; Selección de impresora; Alimentador manual trasero; Bandeja trasera; Rollo %d; Bandeja de alimentación superior; Bandeja %d"),
    (0x040B, "Finnish", "Kaikki soitot; Yksittäiset soitot; Kaksoissoitot; Kolmoissoitot; Kaksois- ja kolmoissoitot; Automaattinen; Faksi ja puhelin; Manuaalinen; Puhelin ja puhelinvastaaja; Käytössä; Ei käytössä; Arkistointivirhe; Estoluettelo; Varattu; Värejä ei tueta; Tiedonsiirtovirhe; Hylätty; Asiakirjatukos; Luukku auki; Virhe; Ei vastausta; Ei valintaääntä; Ei asiakirjaa; Faksia ei havaittu; OK; Muisti loppui; Tietokone irrotettu; Odottaa; Puhelinlinja ei käytettävissä; Sähkökatko; Vastaanottaja ei tue värejä; Pysäytä; Tallennustila täynnä; Ylivirta OCP; Ylivirta FOH; Lähetetty; Lähetetään; Puskuroitu; Puskuroidaan; Kohdistettu; Määrittämätön; Puhelin ei käytettävissä; Asiakirjamuisti täynnä; Faksiloki täynnä; Valmiustila; Valitaan numeroa; Yhdistetään; Lähetys valmis; Keskeytetään; Yksityinen; Ei käytettävissä; Estetty; Ei estetty; HYVÄKSYTTY; HYLÄTTY; Ei suoritettu; Käytössä - Välitä; Ei käytössä; Käytössä - Tulosta ja välitä; Jokainen faksi; Vain lähetetyt faksit; Vain vastaanotetut faksit; Automaattinen asiakirjansyöttölaite; CD-lokero; Kirjekuorten syöttölaite; Ulkoinen; Tasoskanneri; Käsinsyöttö; Monikäyttölokero; Muu; Valokuvalokero; Tulostimen valinta; Takakäsinsyöttö; Takalokero; Rulla %d; Yläsyöttölokero; Lokero %d"),
    (0x040C, "French", "Toutes les sonneries; Sonneries simples; Sonneries doubles; Sonneries triples; Sonneries doubles et triples; Automatique; Fax avec téléphone; Manuel; Téléphone avec répondeur; Activé; Désactivé; Erreur d'archivage; Liste noire; Occupé; Couleur non prise en charge; Erreur de communication; Rejeté; Bourrage de document; Porte ouverte; Erreur; Pas de réponse; Pas de tonalité; Aucun document; Aucun fax détecté; OK; Mémoire insuffisante; PC déconnecté; En attente; Ligne téléphonique indisponible; Panne de courant; Distant non couleur; Arrêt; Stockage plein; Surintensité OCP; Surintensité FOH; Envoyé; Transmission; Mis en mémoire tampon; Mise en mémoire tampon; Alloué; Non défini; Téléphone indisponible; Stockage des documents plein; Journal des fax plein; Inactif; Numérotation; Connexion; Transmission terminée; Abandon; Privé; Indisponible; Bloqué; Non bloqué; RÉUSSI; ÉCHEC; Non effectué; Activé - Transférer; Désactivé; Activé - Imprimer et transférer; Chaque fax; Fax envoyés uniquement; Fax reçus uniquement; Chargeur automatique de documents; Bac CD; Chargeur d'enveloppes; Externe; Vitre; Alimentation manuelle; Bac multifonction; Autre; Bac photo; Sélection par l'imprimante; Alimentation manuelle arrière; Bac arrière; Rouleau %d; Bac d'alimentation supérieur; Bac %d"),
    (0x040D, "Hebrew", "כל הצלצולים; צלצולים בודדים; צלצולים כפולים; צלצולים משולשים; צלצולים כפולים ומשולשים; אוטומטי; פקס עם טלפון; ידני; טלפון עם משיבון; מופעל; מושבת; שגיאת ארכיון; רשימה שחורה; תפוס; צבע לא נתמך; שגיאת תקשורת; נמחק; חסימת מסמך; דלת פתוחה; שגיאה; אין מענה; אין צליל חיוג; אין מסמך; לא זוהה פקס; אישור; אין מספיק זיכרון; המחשב מנותק; ממתין; קו הטלפון אינו זמין; הפסקת חשמל; הצד המרוחק אינו תומך בצבע; עצור; האחסון מלא; זרם יתר OCP; זרם יתר FOH; נשלח; משדר; בזיכרון זמני; מעביר לזיכרון זמני; הוקצה; לא מוגדר; הטלפון אינו זמין; אחסון המסמכים מלא; יומן הפקס מלא; לא פעיל; מחייג; מתחבר; השידור הושלם; מבטל; פרטי; לא זמין; חסום; לא חסום; עבר; נכשל; לא בוצע; פועל - העבר; כבוי; פועל - הדפס והעבר; כל פקס; פקסים שנשלחו בלבד; פקסים שהתקבלו בלבד; מזין מסמכים אוטומטי; מגש תקליטורים; מזין מעטפות; חיצוני; משטח סריקה; הזנה ידנית; מגש רב-תכליתי; אחר; מגש צילומים; בחירת מדפסת; מזין ידני אחורי; מגש אחורי; גליל %d; מגש הזנה עליון; מגש %d"),
    (0x040E, "Hungarian", "Minden csengetés; Egyszeres csengetés; Kettős csengetés; Hármas csengetés; Kettős és hármas csengetés; Automatikus; Fax telefonnal; Kézi; Telefon üzenetrögzítővel; Engedélyezve; Letiltva; Archiválási hiba; Tiltólista; Foglalt; A szín nem támogatott; Kommunikációs hiba; Elvetve; Dokumentumelakadás; Nyitott ajtó; Hiba; Nincs válasz; Nincs tárcsahang; Nincs dokumentum; Nem észlelhető fax; OK; Elfogyott a memória; A számítógép leválasztva; Függőben; A telefonvonal nem érhető el; Áramkimaradás; A távoli fél nem színes; Leállítás; A tároló megtelt; Túláram OCP; Túláram FOH; Elküldve; Küldés folyamatban; Pufferelve; Pufferelés; Lefoglalva; Nincs meghatározva; A telefon nem érhető el; A dokumentumtároló megtelt; A faxnapló megtelt; Tétlen; Tárcsázás; Kapcsolódás; Az átvitel befejeződött; Megszakítás; Magán; Nem érhető el; Tiltva; Nincs tiltva; SIKERES; SIKERTELEN; Nem történt meg; Be - Továbbítás; Ki; Be - Nyomtatás és továbbítás; Minden fax; Csak elküldött faxok; Csak fogadott faxok; Automatikus lapadagoló; CD-tálca; Borítékadagoló; Külső; Síkágy; Kézi adagolás; Többcélú tálca; Egyéb; Fotótálca; Nyomtató általi választás; Hátsó kézi adagoló; Hátsó tálca; %d. tekercs; Felső adagolótálca; %d. tálca"),
    (0x0410, "Italian", "Tutti gli squilli; Squilli singoli; Squilli doppi; Squilli tripli; Squilli doppi e tripli; Automatica; Fax con telefono; Manuale; Telefono con segreteria telefonica; Attivato; Disattivato; Errore di archiviazione; Elenco bloccati; Occupato; Colore non supportato; Errore di comunicazione; Scartato; Inceppamento documento; Sportello aperto; Errore; Nessuna risposta; Nessun segnale di linea; Nessun documento; Nessun fax rilevato; OK; Memoria esaurita; PC scollegato; In sospeso; Linea telefonica non disponibile; Interruzione di corrente; Remoto non a colori; Interrompi; Memoria piena; Sovracorrente OCP; Sovracorrente FOH; Inviato; Trasmissione in corso; Nel buffer; Buffering in corso; Allocato; Non definito; Telefono non disponibile; Memoria documenti piena; Registro fax pieno; Inattivo; Composizione; Connessione in corso; Trasmissione completata; Interruzione in corso; Privato; Non disponibile; Bloccato; Non bloccato; SUPERATO; NON RIUSCITO; Non eseguito; Attivato - Inoltra; Disattivato; Attivato - Stampa e inoltra; Ogni fax; Solo fax inviati; Solo fax ricevuti; Alimentatore automatico documenti; Vassoio CD; Alimentatore buste; Esterno; Piano di scansione; Alimentazione manuale; Vassoio multiuso; Altro; Vassoio foto; Selezione stampante; Alimentatore manuale posteriore; Vassoio posteriore; Rotolo %d; Vassoio di alimentazione superiore; Vassoio %d"),
    (0x0411, "Japanese", "すべての呼び出し音; シングル呼び出し音; ダブル呼び出し音; トリプル呼び出し音; ダブルおよびトリプル呼び出し音; 自動; ファクス/電話; 手動; 留守番電話付き電話; 有効; 無効; アーカイブ エラー; ブラックリスト; 話し中; カラー非対応; 通信エラー; 破棄; 原稿詰まり; ドア オープン; エラー; 応答なし; ダイヤル トーンなし; 原稿なし; ファクスが検出されません; OK; メモリ不足; PC 切断; 保留中; 電話回線が使用できません; 停電; 相手先がカラー非対応; 停止; ストレージ フル; 過電流 OCP; 過電流 FOH; 送信済み; 送信中; バッファ済み; バッファ中; 割り当て済み; 未定義; 電話が使用できません; 原稿ストレージ フル; ファクス ログ フル; アイドル; ダイヤル中; 接続中; 送信完了; 中止中; 非通知; 通知不可; ブロック; ブロックなし; 合格; 不合格; 未実施; オン - 転送; オフ; オン - 印刷して転送; すべてのファクス; 送信ファクスのみ; 受信ファクスのみ; 自動原稿送り装置; CD トレイ; 封筒フィーダ; 外部; フラットベッド; 手差し; 多目的トレイ; その他; フォト トレイ; プリンタ選択; 背面手差しフィーダ; 背面トレイ; ロール %d; 上部給紙トレイ; トレイ %d"),
    (0x0412, "Korean", "모든 벨소리; 단일 벨소리; 이중 벨소리; 삼중 벨소리; 이중 및 삼중 벨소리; 자동; 팩스/전화; 수동; 자동 응답기가 있는 전화; 사용; 사용 안 함; 보관 오류; 차단 목록; 통화 중; 컬러 지원 안 됨; 통신 오류; 폐기됨; 문서 걸림; 덮개 열림; 오류; 응답 없음; 발신음 없음; 문서 없음; 팩스가 감지되지 않음; 확인; 메모리 부족; PC 연결 끊김; 대기 중; 전화선 사용 불가; 전원 장애; 수신 측 컬러 미지원; 중지; 저장 공간 가득 참; 과전류 OCP; 과전류 FOH; 보냄; 전송 중; 버퍼링됨; 버퍼링 중; 할당됨; 정의되지 않음; 전화 사용 불가; 문서 저장 공간 가득 참; 팩스 로그 가득 참; 유휴; 전화 거는 중; 연결 중; 전송 완료; 중단 중; 비공개; 사용할 수 없음; 차단됨; 차단 안 됨; 통과; 실패; 수행 안 함; 켜기 - 전달; 끄기; 켜기 - 인쇄 및 전달; 모든 팩스; 보낸 팩스만; 받은 팩스만; 자동 문서 공급기; CD 용지함; 봉투 공급기; 외부; 평판; 수동 공급; 다용도 용지함; 기타; 사진 용지함; 프린터 선택; 후면 수동 공급기; 후면 용지함; 롤 %d; 상단 공급 용지함; 용지함 %d"),
    (0x0413, "Dutch", "Alle belsignalen; Enkele belsignalen; Dubbele belsignalen; Drievoudige belsignalen; Dubbele en drievoudige belsignalen; Automatisch; Fax met telefoon; Handmatig; Telefoon met antwoordapparaat; Ingeschakeld; Uitgeschakeld; Archiveringsfout; Blokkeerlijst; Bezet; Kleur niet ondersteund; Communicatiefout; Verwijderd; Documentstoring; Klep open; Fout; Geen antwoord; Geen kiestoon; Geen document; Geen fax gedetecteerd; OK; Onvoldoende geheugen; PC losgekoppeld; In behandeling; Telefoonlijn niet beschikbaar; Stroomstoring; Externe niet kleur; Stoppen; Opslag vol; Overstroom OCP; Overstroom FOH; Verzonden; Bezig met verzenden; Gebufferd; Bezig met bufferen; Toegewezen; Niet gedefinieerd; Telefoon niet beschikbaar; Documentopslag vol; Faxlogboek vol; Inactief; Bezig met kiezen; Bezig met verbinden; Verzenden voltooid; Bezig met afbreken; Privé; Niet beschikbaar; Geblokkeerd; Niet geblokkeerd; GESLAAGD; MISLUKT; Niet uitgevoerd; Aan - Doorsturen; Uit; Aan - Afdrukken en doorsturen; Elke fax; Alleen verzonden faxen; Alleen ontvangen faxen; Automatische documentinvoer; CD-lade; Envelopinvoer; Extern; Flatbed; Handmatige invoer; Multifunctionele lade; Overig; Fotolade; Printerselectie; Handmatige invoer achter; Achterste lade; Rol %d; Bovenste invoerlade; Lade %d"),
    (0x0414, "Norwegian", "Alle ringesignaler; Enkle ringesignaler; Doble ringesignaler; Tredoble ringesignaler; Doble og tredoble ringesignaler; Automatisk; Faks med telefon; Manuell; Telefon med telefonsvarer; Aktivert; Deaktivert; Arkiveringsfeil; Sperreliste; Opptatt; Farge støttes ikke; Kommunikasjonsfeil; Forkastet; Dokumentstopp; Deksel åpent; Feil; Ikke svar; Ingen summetone; Ikke noe dokument; Ingen faks oppdaget; OK; Tomt for minne; PC frakoblet; Venter; Telefonlinje utilgjengelig; Strømbrudd; Mottaker ikke farge; Stopp; Lagring full; Overstrøm OCP; Overstrøm FOH; Sendt; Overfører; Bufret; Bufrer; Tildelt; Ikke definert; Telefon utilgjengelig; Dokumentlager fullt; Fakslogg full; Inaktiv; Ringer; Kobler til; Overføring fullført; Avbryter; Privat; Utilgjengelig; Blokkert; Ikke blokkert; BESTÅTT; MISLYKTES; Ikke utført; På - Videresend; Av; På - Skriv ut og videresend; Hver faks; Bare sendte fakser; Bare mottatte fakser; Automatisk dokumentmater; CD-skuff; Konvoluttmater; Ekstern; Planskanner; Manuell mating; Flerbruksskuff; Annet; Fotoskuff; Skrivervalg; Bakre manuell mating; Bakre skuff; Rull %d; Øvre materskuff; Skuff %d"),
    (0x0415, "Polish", "Wszystkie dzwonki; Pojedyncze dzwonki; Podwójne dzwonki; Potrójne dzwonki; Podwójne i potrójne dzwonki; Automatyczny; Faks z telefonem; Ręczny; Telefon z automatyczną sekretarką; Włączone; Wyłączone; Błąd archiwizacji; Czarna lista; Zajęte; Kolor nieobsługiwany; Błąd komunikacji; Odrzucono; Zacięcie dokumentu; Otwarte drzwiczki; Błąd; Brak odpowiedzi; Brak sygnału wybierania; Brak dokumentu; Nie wykryto faksu; OK; Brak pamięci; Komputer odłączony; Oczekujące; Linia telefoniczna niedostępna; Awaria zasilania; Odbiorca nie obsługuje koloru; Zatrzymaj; Pamięć pełna; Przetężenie OCP; Przetężenie FOH; Wysłano; Przesyłanie; Zbuforowano; Buforowanie; Przydzielono; Niezdefiniowany; Telefon niedostępny; Pamięć dokumentów pełna; Dziennik faksów pełny; Bezczynny; Wybieranie numeru; Łączenie; Przesyłanie zakończone; Przerywanie; Prywatny; Niedostępny; Zablokowany; Niezablokowany; ZALICZONY; NIEZALICZONY; Nie wykonano; Wł. - Przekaż; Wył.; Wł. - Drukuj i przekaż; Każdy faks; Tylko wysłane faksy; Tylko odebrane faksy; Automatyczny podajnik dokumentów; Taca CD; Podajnik kopert; Zewnętrzny; Skaner płaski; Podawanie ręczne; Taca wielofunkcyjna; Inne; Taca na zdjęcia; Wybór drukarki; Tylny podajnik ręczny; Taca tylna; Rola %d; Górna taca podawania; Taca %d"),
    (0x0416, "Portuguese (Brazil)", "Todos os toques; Toques simples; Toques duplos; Toques triplos; Toques duplos e triplos; Automático; Fax com telefone; Manual; Telefone com secretária eletrônica; Ativado; Desativado; Erro de arquivamento; Lista de bloqueio; Ocupado; Cor não suportada; Erro de comunicação; Descartado; Congestionamento de documento; Porta aberta; Erro; Sem resposta; Sem tom de discagem; Nenhum documento; Nenhum fax detectado; OK; Memória insuficiente; PC desconectado; Pendente; Linha telefônica indisponível; Falha de energia; Remoto sem cores; Parar; Armazenamento cheio; Sobrecorrente OCP; Sobrecorrente FOH; Enviado; Transmitindo; Em buffer; Armazenando em buffer; Alocado; Indefinido; Telefone indisponível; Armazenamento de documentos cheio; Registro de fax cheio; Ocioso; Discando; Conectando; Transmissão concluída; Cancelando; Particular; Indisponível; Bloqueado; Não bloqueado; APROVADO; FALHA; Não executado; Ligado - Encaminhar; Desligado; Ligado - Imprimir e encaminhar; Todos os fax; Somente fax enviados; Somente fax recebidos; Alimentador automático de documentos; Bandeja de CD; Alimentador de envelopes; Externo; Mesa digitalizadora; Alimentação manual; Bandeja multiuso; Outro; Bandeja de fotos; Seleção da impressora; Alimentador manual traseiro; Bandeja traseira; Rolo %d; Bandeja de alimentação superior; Bandeja %d"),
    (0x0419, "Russian", "Все звонки; Одиночные звонки; Двойные звонки; Тройные звонки; Двойные и тройные звонки; Автоматически; Факс с телефоном; Вручную; Телефон с автоответчиком; Включено; Выключено; Ошибка архивирования; Черный список; Занято; Цвет не поддерживается; Ошибка связи; Отклонено; Замятие документа; Дверца открыта; Ошибка; Нет ответа; Нет тонального сигнала; Нет документа; Факс не обнаружен; ОК; Недостаточно памяти; ПК отключен; Ожидание; Телефонная линия недоступна; Сбой питания; Удаленный аппарат не поддерживает цвет; Стоп; Хранилище заполнено; Перегрузка по току OCP; Перегрузка по току FOH; Отправлено; Передача; Помещено в буфер; Буферизация; Выделено; Не определено; Телефон недоступен; Хранилище документов заполнено; Журнал факсов заполнен; Простой; Набор номера; Подключение; Передача завершена; Прерывание; Частный; Недоступно; Заблокировано; Не заблокировано; ПРОЙДЕН; НЕ ПРОЙДЕН; Не выполнено; Вкл. - Переадресация; Выкл.; Вкл. - Печать и переадресация; Каждый факс; Только отправленные факсы; Только полученные факсы; Автоподатчик документов; Лоток для CD; Податчик конвертов; Внешний; Планшет; Ручная подача; Многоцелевой лоток; Другое; Лоток для фотобумаги; Выбор принтером; Задний лоток ручной подачи; Задний лоток; Рулон %d; Верхний лоток подачи; Лоток %d"),
    (0x041D, "Swedish", "Alla ringsignaler; Enkla ringsignaler; Dubbla ringsignaler; Tredubbla ringsignaler; Dubbla och tredubbla ringsignaler; Automatiskt; Fax med telefon; Manuellt; Telefon med telefonsvarare; Aktiverad; Inaktiverad; Arkiveringsfel; Spärrlista; Upptaget; Färg stöds inte; Kommunikationsfel; Kasserad; Dokumentstopp; Lucka öppen; Fel; Inget svar; Ingen kopplingston; Inget dokument; Inget fax identifierat; OK; Slut på minne; Datorn frånkopplad; Väntar; Telefonlinjen är inte tillgänglig; Strömavbrott; Mottagaren saknar färg; Stopp; Lagringsutrymmet är fullt; Överström OCP; Överström FOH; Skickad; Överför; Buffrad; Buffrar; Tilldelad; Odefinierad; Telefonen är inte tillgänglig; Dokumentlagringen är full; Faxloggen är full; Inaktiv; Ringer upp; Ansluter; Överföring klar; Avbryter; Privat; Inte tillgänglig; Spärrad; Inte spärrad; GODKÄNT; MISSLYCKADES; Inte utfört; På - Vidarebefordra; Av; På - Skriv ut och vidarebefordra; Alla fax; Endast skickade fax; Endast mottagna fax; Automatisk dokumentmatare; CD-fack; Kuvertmatare; Extern; Flatbädd; Manuell matning; Universalfack; Annat; Fotofack; Skrivarval; Bakre manuell matare; Bakre fack; Rulle %d; Övre matningsfack; Fack %d"),
    (0x041E, "Thai", "เสียงเรียกเข้าทั้งหมด; เสียงเรียกเข้าเดี่ยว; เสียงเรียกเข้าคู่; เสียงเรียกเข้าสามครั้ง; เสียงเรียกเข้าคู่และสามครั้ง; อัตโนมัติ; แฟกซ์พร้อมโทรศัพท์; ด้วยตนเอง; โทรศัพท์พร้อมเครื่องตอบรับ; เปิดใช้งาน; ปิดใช้งาน; ข้อผิดพลาดในการเก็บถาวร; บัญชีดำ; สายไม่ว่าง; ไม่รองรับสี; ข้อผิดพลาดในการสื่อสาร; ถูกละทิ้ง; เอกสารติด; ฝาเปิดอยู่; ข้อผิดพลาด; ไม่มีผู้รับสาย; ไม่มีสัญญาณโทรออก; ไม่มีเอกสาร; ไม่พบแฟกซ์; ตกลง; หน่วยความจำไม่พอ; พีซีถูกตัดการเชื่อมต่อ; รอดำเนินการ; สายโทรศัพท์ไม่พร้อมใช้งาน; ไฟฟ้าขัดข้อง; ปลายทางไม่รองรับสี; หยุด; พื้นที่จัดเก็บเต็ม; กระแสเกิน OCP; กระแสเกิน FOH; ส่งแล้ว; กำลังส่ง; บัฟเฟอร์แล้ว; กำลังบัฟเฟอร์; จัดสรรแล้ว; ไม่ได้กำหนด; โทรศัพท์ไม่พร้อมใช้งาน; พื้นที่จัดเก็บเอกสารเต็ม; บันทึกแฟกซ์เต็ม; ว่าง; กำลังโทรออก; กำลังเชื่อมต่อ; ส่งเสร็จสิ้น; กำลังยกเลิก; ส่วนตัว; ไม่พร้อมใช้งาน; ถูกบล็อก; ไม่ถูกบล็อก; ผ่าน; ล้มเหลว; ไม่ได้ดำเนินการ; เปิด - ส่งต่อ; ปิด; เปิด - พิมพ์และส่งต่อ; แฟกซ์ทุกฉบับ; เฉพาะแฟกซ์ที่ส่ง; เฉพาะแฟกซ์ที่ได้รับ; ตัวป้อนเอกสารอัตโนมัติ; ถาดซีดี; ตัวป้อนซองจดหมาย; ภายนอก; แท่นสแกน; ป้อนด้วยตนเอง; ถาดอเนกประสงค์; อื่นๆ; ถาดภาพถ่าย; เลือกโดยเครื่องพิมพ์; ตัวป้อนด้วยตนเองด้านหลัง; ถาดด้านหลัง; ม้วน %d; ถาดป้อนกระดาษด้านบน; ถาด %d"),
    (0x041F, "Turkish", "Tüm Zil Sesleri; Tekli Zil Sesleri; Çift Zil Sesleri; Üçlü Zil Sesleri; Çift ve Üçlü Zil Sesleri; Otomatik; Telefonlu Faks; Manuel; Telesekreterli Telefon; Etkin; Devre Dışı; Arşiv Hatası; Kara Liste; Meşgul; Renk Desteklenmiyor; İletişim Hatası; Atıldı; Belge Sıkışması; Kapak Açık; Hata; Yanıt Yok; Çevir Sesi Yok; Belge Yok; Faks Algılanmadı; Tamam; Bellek Yetersiz; Bilgisayar Bağlantısı Kesildi; Beklemede; Telefon Hattı Kullanılamıyor; Güç Kesintisi; Uzak Cihaz Renkli Değil; Durdur; Depolama Dolu; Aşırı Akım OCP; Aşırı Akım FOH; Gönderildi; İletiliyor; Arabelleğe Alındı; Arabelleğe Alınıyor; Ayrıldı; Tanımsız; Telefon Kullanılamıyor; Belge Depolama Dolu; Faks Günlüğü Dolu; Boşta; Aranıyor; Bağlanıyor; İletim Tamamlandı; İptal Ediliyor; Özel; Kullanılamıyor; Engellendi; Engellenmedi; BAŞARILI; BAŞARISIZ; Gerçekleştirilmedi; Açık - İlet; Kapalı; Açık - Yazdır ve İlet; Her Faks; Yalnızca Gönderilen Fakslar; Yalnızca Alınan Fakslar; Otomatik Belge Besleyici; CD Tepsisi; Zarf Besleyici; Harici; Düz Yatak; Elle Besleme; Çok Amaçlı Tepsi; Diğer; Fotoğraf Tepsisi; Yazıcı Seçimi; Arka Elle Besleyici; Arka Tepsi; Rulo %d; Üst Besleme Tepsisi; Tepsi %d"),
    (0x0804, "Chinese (Simplified)", "所有振铃; 单振铃; 双振铃; 三振铃; 双振铃和三振铃; 自动; 传真/电话; 手动; 电话/应答机; 已启用; 已禁用; 存档错误; 黑名单; 忙; 不支持彩色; 通信错误; 已丢弃; 文档卡纸; 盖门打开; 错误; 无应答; 无拨号音; 无文档; 未检测到传真; 确定; 内存不足; PC 已断开; 待处理; 电话线不可用; 电源故障; 远程不支持彩色; 停止; 存储已满; 过流 OCP; 过流 FOH; 已发送; 正在传输; 已缓冲; 正在缓冲; 已分配; 未定义; 电话不可用; 文档存储已满; 传真日志已满; 空闲; 正在拨号; 正在连接; 传输完成; 正在中止; 私人; 不可用; 已阻止; 未阻止; 通过; 失败; 未执行; 开 - 转发; 关; 开 - 打印并转发; 每份传真; 仅发送的传真; 仅接收的传真; 自动文档进纸器; CD 托盘; 信封进纸器; 外部; 平板; 手动进纸; 多用途纸盒; 其他; 照片纸盒; 打印机选择; 后部手动进纸器; 后部纸盒; 卷筒 %d; 顶部进纸盒; 纸盒 %d"),
]


def cstr(s):
    return 'u"' + s.replace("\\", "\\\\").replace('"', '\\"') + '"'


def texts(phrases):
    out = {}
    for i, e in IDS.items():
        out[i] = phrases[P[e]]
    for i, (e, n) in NUMBERED.items():
        out[i] = phrases[P[e]].replace("%d", str(n))
    return dict(sorted(out.items()))


def main():
    tables = [(0x0409, "English (United States)", ENGLISH)]
    for lang, name, text in LANGUAGES:
        phrases = text.split("; ")
        assert len(phrases) == len(ENGLISH), (name, len(phrases))
        tables.append((lang, name, phrases))
    assert len(tables) == 25
    print("// Generated by MakeFaxEnumStrings.py; do not edit.")
    print("// The string table of the fax enumeration texts (identifiers 17000 to 17128), compiled into the module")
    print("// that links this file: 110 texts in each of 25 languages. Indonesian is kept under its neutral form.")
    print('#include "faxmapping/faxenums/FaxEnumStrings.h"')
    print()
    print("#include <iterator>")
    print()
    print('#include "faxmapping/faxenums/ResourceStringLoader.h"')
    print('#include "platform/file/Resource.h"')
    print()
    print("namespace ZuFaxEnums {")
    print("namespace {")
    print()
    print("struct Text {")
    print("  UINT id;")
    print("  const char16_t* text;")
    print("};")
    print()
    for lang, name, phrases in tables:
        print("// %s" % name)
        print("constexpr Text kTexts%04X[] = {" % lang)
        for i, t in texts(phrases).items():
            print("    {%d, %s}," % (i, cstr(t)))
        print("};")
        print()
    print("struct Table {")
    print("  WORD language;")
    print("  const Text* texts;")
    print("};")
    print("constexpr Table kTables[] = {")
    for lang, _, _ in tables:
        print("    {0x%04X, kTexts%04X}," % (lang, lang))
    print("};")
    print("static_assert(std::size(kTables) == kFaxEnumLanguageCount);")
    print()
    print("const char kAnchor = 0;")
    print()
    print("bool Register() {")
    print("  for (const Table& table : kTables)")
    print("    for (size_t i = 0; i < kFaxEnumStringCount; ++i)")
    print("      zu::file::RegisterString(&kAnchor, table.language, table.texts[i].id, table.texts[i].text);")
    print("  return true;")
    print("}")
    print()
    print("// Registered while the module initialises, before DllMain, as a compiled-in resource is there at load.")
    print("const bool kRegistered = Register();")
    print()
    print("}  // namespace")
    print()
    print("HINSTANCE GetSystemModuleInstance() {")
    print("  static_cast<void>(kRegistered);")
    print("  return static_cast<HINSTANCE>(zu::file::ModuleOfAddress(&kAnchor));")
    print("}")
    print()
    print("const UINT kFaxEnumStringIds[kFaxEnumStringCount] = {")
    ids = list(texts(ENGLISH).keys())
    for k in range(0, len(ids), 10):
        print("    " + ", ".join(str(i) for i in ids[k:k + 10]) + ",")
    print("};")
    print()
    print("const WORD kFaxEnumLanguages[kFaxEnumLanguageCount] = {")
    langs = [t[0] for t in tables]
    for k in range(0, len(langs), 10):
        print("    " + ", ".join("0x%04X" % l for l in langs[k:k + 10]) + ",")
    print("};")
    print()
    print("}  // namespace ZuFaxEnums")


if __name__ == "__main__":
    main()
